/*
 * Simulates one particle effect and turns it into quads. Settings and texture are fixed in
 * create() or createWithConfig(), and onEnter() asks for frame updates. Each update() then emits
 * what is due, ages and moves the live particles, drops the dead ones and, once nothing is left to
 * show, may take the node out of its parent. draw() only reads the particles, whose positions are
 * relative to the node, so they follow it when it moves.
 */
#include "engine/core/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/RenderList.h"

namespace mx {

namespace {

constexpr float kPi = 3.14159265358979f;

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

uint64_t hashName(const std::string& s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char ch : s) {
        h = (h ^ ch) * 1099511628211ull;
    }
    return h;
}

}  // namespace

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    Director& d = Director::get();
    auto ps = make<ParticleSystem>();
    ps->file_ = plistFile;
    // The seed depends on the path alone, so two effects made from one file play the same random
    // sequence; createWithConfig() keeps the default seed.
    ps->rngState_ ^= hashName(plistFile);
    std::string error;
    auto text = d.files().readContentText(plistFile, limits::kTextBytes, &error);
    ParticleConfig config;
    std::string capped;
    if (!text) {
        d.log().warn("[content] missing particle file: " + plistFile + " (" + error + ")");
    } else if (!parseParticleFile(*text, config, error, &capped)) {
        d.log().warn("[content] broken particle file: " + plistFile + " (" + error + ")");
    } else {
        if (!capped.empty()) {
            d.log().warn("[content] particle file " + plistFile + " asks too much: " + capped);
        }
        ps->config_ = config;
        if (!config.textureFile.empty()) {
            ps->texture_ = d.textures().get(config.textureFile);
        }
        return ps;
    }
    // Shows nothing and ends on its first update.
    ps->config_.maxParticles = 0;
    // With no room for particles and no duration, even resetSystem() brings nothing back: the next
    // update() with a positive dt stops it again.
    ps->config_.duration = 0;
    ps->active_ = false;
    return ps;
}

std::shared_ptr<ParticleSystem> ParticleSystem::createWithConfig(const ParticleConfig& config) {
    auto ps = make<ParticleSystem>();
    ps->config_ = config;
    if (!config.textureFile.empty()) {
        ps->texture_ = Director::get().textures().get(config.textureFile);
    }
    return ps;
}

ParticleSystem::ParticleSystem() {
    setAnchorPoint({0.5f, 0.5f});
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Ends emission only; update() goes on ageing the particles already out, and automatic removal
// waits for the last of them.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

float ParticleSystem::randomSigned() {
    // splitmix64: small, fast and the same on every platform.
    uint64_t z = (rngState_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    double unit = static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
    return static_cast<float>(unit * 2.0 - 1.0);
}

// The order of the randomSigned() calls decides which value goes where, so moving one changes how
// an effect looks. The braces around the position keep its two calls left to right.
void ParticleSystem::emit() {
    const ParticleConfig& c = config_;
    Particle p{};
    p.life = std::max(0.0f, c.lifespan + c.lifespanVariance * randomSigned());
    p.pos = {c.sourceVariance.x * randomSigned(), c.sourceVariance.y * randomSigned()};
    float angle = (c.angle + c.angleVariance * randomSigned()) * kPi / 180.0f;
    float speed = c.speed + c.speedVariance * randomSigned();
    p.dir = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.radialAccel = c.radialAccel + c.radialAccelVariance * randomSigned();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * randomSigned();

    float startSize = std::max(0.0f, c.startSize + c.startSizeVariance * randomSigned());
    float endSize = c.finishSize == -1
                        ? startSize
                        : std::max(0.0f, c.finishSize + c.finishSizeVariance * randomSigned());
    float startSpin = c.startSpin + c.startSpinVariance * randomSigned();
    float endSpin = c.finishSpin + c.finishSpinVariance * randomSigned();
    // Deltas are per second: size 16 shrinking to 0 over 2 s gives inv 0.5 and sizeDelta -8. A
    // life of 0 must not be divided by; that particle is dropped in the update() that emitted it.
    float inv = p.life > 0 ? 1.0f / p.life : 0.0f;
    p.size = startSize;
    p.sizeDelta = (endSize - startSize) * inv;
    p.rotation = startSpin;
    p.rotationDelta = (endSpin - startSpin) * inv;
    for (int i = 0; i < 4; ++i) {
        float start = clamp01(c.startColor[i] + c.startColorVariance[i] * randomSigned());
        float end = clamp01(c.finishColor[i] + c.finishColorVariance[i] * randomSigned());
        p.color[i] = start;
        p.colorDelta[i] = (end - start) * inv;
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    const ParticleConfig& c = config_;
    if (active_) {
        // Without a rate of its own the effect is kept about full: 100 particles living 1 s give
        // 100 per second, one every 0.01 s.
        float rate = c.emissionRate > 0 ? c.emissionRate
                     : c.lifespan > 0   ? static_cast<float>(c.maxParticles) / c.lifespan
                                        : 0.0f;
        if (rate > 0 && particles_.size() < static_cast<size_t>(c.maxParticles)) {
            float every = 1.0f / rate;
            // Leftover time carries over: at 0.01 s per particle a 1/60 s frame emits one and
            // keeps 0.0067 s, so the next emits two. Frames that begin full gather no time, which
            // avoids a later burst.
            emitCounter_ += dt;
            while (particles_.size() < static_cast<size_t>(c.maxParticles) &&
                   emitCounter_ > every) {
                emit();
                emitCounter_ -= every;
            }
        }
        elapsed_ += dt;
        // Checked after emitting, so the frame that passes the duration still emits.
        if (c.duration != -1 && elapsed_ > c.duration) {
            stopSystem();
        }
    }

    for (Particle& p : particles_) {
        p.life -= dt;
        if (p.life <= 0) {
            continue;
        }
        // Directions are taken from the emitter's origin: at (3, 4) radial is (0.6, 0.8) and
        // tangential (-0.8, 0.6), a quarter turn counter-clockwise. Exactly at the origin the
        // length is 0 and must not be divided by.
        float len = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
        Vec2 radial = len > 0 ? Vec2(p.pos.x / len, p.pos.y / len) : Vec2();
        Vec2 tangential{-radial.y, radial.x};
        Vec2 accel = c.gravity + radial * p.radialAccel + tangential * p.tangentialAccel;
        p.dir = p.dir + accel * dt;
        p.pos = p.pos + p.dir * dt;
        p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
        p.rotation += p.rotationDelta * dt;
        for (int i = 0; i < 4; ++i) {
            p.color[i] = clamp01(p.color[i] + p.colorDelta[i] * dt);
        }
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.life <= 0; }),
                     particles_.end());

    // Must stay last, as the node may lose its final owner here. With autoRemove_ off, the
    // finished effect stays in place and resetSystem() can restart it.
    if (!active_ && particles_.empty() && autoRemove_ && getParent()) {
        auto self = shared_from_this();  // alive until this update returns
        unscheduleUpdate();
        removeFromParent(true);
    }
}

void ParticleSystem::draw(RenderList& out, const AffineTransform& world, float opacity) const {
    if (opacity <= 0) {
        return;
    }
    const TexturePtr& tex = texture_ ? texture_ : whiteTexture();
    BlendMode blend = config_.additive ? BlendMode::Additive : BlendMode::Alpha;
    for (const Particle& p : particles_) {
        if (p.size <= 0) {
            continue;
        }
        // Centred on the particle, turned clockwise by its rotation.
        float r = p.rotation * kPi / 180.0f;
        float cs = std::cos(r);
        float sn = std::sin(r);
        float h = p.size / 2;
        AffineTransform local{cs, -sn, sn, cs, 0, 0};
        // The quad runs from (0, 0) to (size, size), so its turned centre is subtracted: size 16
        // at (100, 50) without rotation gives tx 92 and ty 42.
        local.tx = p.pos.x - (local.a * h + local.c * h);
        local.ty = p.pos.y - (local.b * h + local.d * h);
        auto byte = [](float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255)); };
        Color4B color{byte(p.color[0]), byte(p.color[1]), byte(p.color[2]),
                      byte(p.color[3] * opacity)};
        out.addRect(tex, world.concat(local), Size(p.size, p.size), color, blend);
    }
}

}  // namespace mx
