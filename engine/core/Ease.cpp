// The easing curves, t in 0..1.
#include <cmath>
#include <numbers>

#include "engine/core/Action.h"

namespace mx::ease {

float inOut(float t, float rate) {
    t *= 2;
    if (t < 1) {
        return 0.5f * std::pow(t, rate);
    }
    return 1.0f - 0.5f * std::pow(2.0f - t, rate);
}

float in(float t, float rate) {
    return std::pow(t, rate);
}

float out(float t, float rate) {
    return std::pow(t, 1.0f / rate);
}

float bounceOut(float t) {
    if (t < 1 / 2.75f) {
        return 7.5625f * t * t;
    }
    if (t < 2 / 2.75f) {
        // Each shift centres a parabola on its own arc. Neighbouring arcs meet at 1: at t = 2/2.75
        // this one gives 0.25 + 0.75.
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float bounceIn(float t) {
    return 1.0f - bounceOut(1.0f - t);
}

float bounceInOut(float t) {
    if (t < 0.5f) {
        return (1.0f - bounceOut(1.0f - 2 * t)) * 0.5f;
    }
    return bounceOut(2 * t - 1) * 0.5f + 0.5f;
}

float elasticOut(float t, float period) {
    // At t = 1 the formula still leaves a small remainder of the swing, so the end is returned
    // exactly.
    if (t == 0 || t == 1) {
        return t;
    }
    const float s = period / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * std::numbers::pi_v<float> / period) + 1;
}

}  // namespace mx::ease
