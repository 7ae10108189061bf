// ParticleSystem: a particle effect described by a property-list particle file
// (the common particle-designer format). It emits for the file's duration (forever
// for -1) and removes itself once its duration is over and its particles have died.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Texture.h"

namespace mx {

struct ParticleConfig {
    int maxParticles = 100;
    float duration = -1;     // seconds; -1 emits until removed
    float emissionRate = 0;  // particles per second; 0: maxParticles / lifespan
    float lifespan = 1, lifespanVariance = 0;
    float angle = 90, angleVariance = 0;  // degrees, counter-clockwise from +x
    float speed = 100, speedVariance = 0;
    Vec2 gravity;
    Vec2 sourceVariance;
    float radialAccel = 0, radialAccelVariance = 0;
    float tangentialAccel = 0, tangentialAccelVariance = 0;
    float startSize = 16, startSizeVariance = 0;
    float finishSize = -1, finishSizeVariance = 0;  // -1: same as start
    float startSpin = 0, startSpinVariance = 0, finishSpin = 0, finishSpinVariance = 0;
    float startColor[4] = {1, 1, 1, 1}, startColorVariance[4] = {0, 0, 0, 0};
    float finishColor[4] = {1, 1, 1, 0}, finishColorVariance[4] = {0, 0, 0, 0};
    bool additive = false;
    std::string textureFile;
};

// Caps on what a particle file may ask for, far above what the game's effects use.
namespace particleLimits {
inline constexpr int kMaxParticles = 2000;
inline constexpr float kMaxEmissionRate = 10000;  // per second
inline constexpr float kMaxLifespan = 60;         // seconds, variance included
inline constexpr float kMaxMagnitude = 1e6f;      // any other number
}  // namespace particleLimits

// Reads a particle file's text; false (and `error` set) when it is not one (a
// number that is not finite included). Values beyond the caps are brought down to
// them, and `capped` (when given) says which.
bool parseParticleFile(const std::string& text, ParticleConfig& out, std::string& error,
                       std::string* capped = nullptr);

class ParticleSystem : public Node {
  public:
    // From a particle file in the content folder. A missing or broken file gives an
    // effect that shows nothing and ends at once (logged).
    static std::shared_ptr<ParticleSystem> create(const std::string& plistFile);
    static std::shared_ptr<ParticleSystem> createWithConfig(const ParticleConfig& config);
    ParticleSystem();
    const char* kind() const override { return "Particles"; }

    void onEnter() override;
    void update(float dt) override;
    void stopSystem();
    void resetSystem();
    bool isActive() const { return active_; }
    size_t particleCount() const { return particles_.size(); }
    const std::string& getFile() const { return file_; }
    const ParticleConfig& config() const { return config_; }
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }

  protected:
    void draw(RenderList& out, const AffineTransform& world, float opacity) const override;

  private:
    struct Particle {
        Vec2 pos, dir;
        float radialAccel, tangentialAccel;
        float life, size, sizeDelta, rotation, rotationDelta;
        float color[4], colorDelta[4];
    };
    void emit();
    // Uniform in [-1, 1] from the effect's own generator, so that particles never
    // draw from the game's random source.
    float randomSigned();
    ParticleConfig config_;
    TexturePtr texture_;
    std::string file_;
    std::vector<Particle> particles_;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    bool active_ = true;
    bool autoRemove_ = true;
    uint64_t rngState_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace mx
