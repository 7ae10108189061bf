// Reads particle-designer property lists: <plist><dict> with <key> elements each
// followed by a <real>, <integer>, <string>, <true/> or <false/> value.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "engine/core/ParticleSystem.h"

namespace mx {

namespace {

constexpr int kBlendOne = 1;  // GL_ONE as a destination factor: additive blending

// The file's values by key; booleans are stored among the numbers as 1 and 0.
struct Values {
    std::map<std::string, float> numbers;
    std::map<std::string, std::string> strings;

    // Absent keys read as 0.
    float num(const char* key) const {
        auto it = numbers.find(key);
        return it == numbers.end() ? 0.0f : it->second;
    }
    bool has(const char* key) const { return numbers.count(key) != 0; }
};

// Each key is prefix plus channel: startColor and startColorVariance give startColorRed and
// startColorVarianceRed. Both arrays need room for four floats.
void readColor(const Values& v, const char* prefix, const char* variancePrefix, float* color,
               float* variance) {
    static const char* const kChannels[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        color[i] = v.num((std::string(prefix) + kChannels[i]).c_str());
        variance[i] = v.num((std::string(variancePrefix) + kChannels[i]).c_str());
    }
}

// A float brought into [lo, hi]; notes the key when it had to move.
float capped(float value, float lo, float hi, const char* key, std::string& notes) {
    if (value >= lo && value <= hi) {
        return value;
    }
    // Notes are joined with commas: an emissionRate of -5 adds "emissionRate -5 capped to 0".
    // snprintf cuts a note short when its key is too long for the buffer.
    char note[96];
    std::snprintf(note, sizeof note, "%s%s %g capped to %g", notes.empty() ? "" : ", ", key,
                  double(value), double(value < lo ? lo : hi));
    notes += note;
    return value < lo ? lo : hi;
}

// The nearest int of a finite float, saturated to the int range.
int toInt(float value) {
    if (!(value > float(INT32_MIN))) {
        return INT32_MIN;
    }
    // float(INT32_MAX) rounds up to 2147483648, so a value below it is at most 2147483520 and
    // still fits an int.
    if (!(value < float(INT32_MAX))) {
        return INT32_MAX;
    }
    return static_cast<int>(std::lround(value));
}

void capConfig(ParticleConfig& c, std::string& notes) {
    namespace L = particleLimits;
    c.emissionRate = capped(c.emissionRate, 0, L::kMaxEmissionRate, "emissionRate", notes);
    c.lifespan = capped(c.lifespan, 0, L::kMaxLifespan, "particleLifespan", notes);
    // Needs the lifespan already capped: the upper bound is what it leaves of the limit, so
    // lifespan plus variance stays within it. A lifespan at the limit turns a positive variance
    // into 0.
    c.lifespanVariance = capped(c.lifespanVariance, -L::kMaxLifespan, L::kMaxLifespan - c.lifespan,
                                "particleLifespanVariance", notes);
}

}  // namespace

// Collects the values by key first, then caps and copies them, so their order in the file does not
// matter. On failure `error` is set and `out` and `cappedKeys` stay untouched; on success
// `cappedKeys`, when given, is replaced, with an empty string if nothing was noted.
bool parseParticleFile(const std::string& text, ParticleConfig& out, std::string& error,
                       std::string* cappedKeys) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_string(text.c_str());
    if (!parsed) {
        error = std::string("not XML: ") + parsed.description();
        return false;
    }
    pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) {
        error = "no <plist><dict>";
        return false;
    }
    Values v;
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        // pugixml's default parsing drops comments and blank text, so this is the value element.
        // Types not handled below, such as a nested dict, are skipped.
        pugi::xml_node value = key.next_sibling();
        if (!value) {
            break;
        }
        std::string name = key.text().get();
        std::string type = value.name();
        if (type == "real" || type == "integer") {
            // Text that is not a number reads as 0; one too large for a float, such as 1e50,
            // becomes infinite and fails the whole file.
            float number = std::strtof(value.text().get(), nullptr);
            if (!std::isfinite(number)) {
                error = name + " is not a finite number";
                return false;
            }
            // A repeated numeric key keeps its last value.
            v.numbers[name] = number;
        } else if (type == "true" || type == "false") {
            v.numbers[name] = type == "true" ? 1.0f : 0.0f;
        } else if (type == "string") {
            v.strings[name] = value.text().get();
        }
    }
    if (v.numbers.empty()) {
        error = "no particle keys";
        return false;
    }

    // Every other number stays within a magnitude that the simulation can square.
    std::string notes;
    for (auto& [name, number] : v.numbers) {
        // rfind from position 0 returns 0 only for names that start with particleLifespan, so
        // those are passed over here; the lifespan keys, emissionRate and maxParticles meet their
        // own limits below.
        if (name != "maxParticles" && name != "emissionRate" && name.rfind("particleLifespan", 0)) {
            number = capped(number, -particleLimits::kMaxMagnitude, particleLimits::kMaxMagnitude,
                            name.c_str(), notes);
        }
    }
    ParticleConfig c;
    // A negative count becomes 0; 3e9 saturates to 2147483647 in toInt and is then held against
    // the limit below.
    c.maxParticles = std::clamp(toInt(v.num("maxParticles")), 0, INT32_MAX);
    if (c.maxParticles > particleLimits::kMaxParticles) {
        notes += (notes.empty() ? "" : ", ") + std::string("maxParticles ") +
                 std::to_string(c.maxParticles) + " capped to " +
                 std::to_string(particleLimits::kMaxParticles);
        c.maxParticles = particleLimits::kMaxParticles;
    }
    // From here on an absent key overwrites the ParticleConfig default with 0.
    c.duration = v.num("duration");
    c.emissionRate = v.num("emissionRate");
    c.lifespan = v.num("particleLifespan");
    c.lifespanVariance = v.num("particleLifespanVariance");
    c.angle = v.num("angle");
    c.angleVariance = v.num("angleVariance");
    c.speed = v.num("speed");
    c.speedVariance = v.num("speedVariance");
    c.gravity = {v.num("gravityx"), v.num("gravityy")};
    c.sourceVariance = {v.num("sourcePositionVariancex"), v.num("sourcePositionVariancey")};
    c.radialAccel = v.num("radialAcceleration");
    // The key says Accel where the one above says Acceleration; a name that differs from the
    // file's would silently read as 0.
    c.radialAccelVariance = v.num("radialAccelVariance");
    c.tangentialAccel = v.num("tangentialAcceleration");
    c.tangentialAccelVariance = v.num("tangentialAccelVariance");
    c.startSize = v.num("startParticleSize");
    c.startSizeVariance = v.num("startParticleSizeVariance");
    c.finishSize = v.num("finishParticleSize");
    c.finishSizeVariance = v.num("finishParticleSizeVariance");
    c.startSpin = v.num("rotationStart");
    c.startSpinVariance = v.num("rotationStartVariance");
    c.finishSpin = v.num("rotationEnd");
    c.finishSpinVariance = v.num("rotationEndVariance");
    readColor(v, "startColor", "startColorVariance", c.startColor, c.startColorVariance);
    readColor(v, "finishColor", "finishColorVariance", c.finishColor, c.finishColorVariance);
    c.additive = v.has("blendFuncDestination") && toInt(v.num("blendFuncDestination")) == kBlendOne;
    auto tex = v.strings.find("textureFileName");
    // Without a string element for this key, textureFile keeps its default.
    if (tex != v.strings.end()) {
        c.textureFile = tex->second;
    }
    capConfig(c, notes);
    if (cappedKeys) {
        *cappedKeys = notes;
    }
    out = c;
    return true;
}

}  // namespace mx
