/*
 * Turns phases, times and input samples into sound one value at a time. The noise, phasor and
 * filters carry state from call to call, so each voice needs its own object, stepped once per
 * sample in order. The waveforms and envelopes are pure functions and can be evaluated at any
 * time.
 */
#include "dsp.hpp"

#include <algorithm>

namespace synth {

float Noise::next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t r = state_ * 0x2545f4914f6cdd1dull;
    // The top 53 bits divided by 2^52 give 0 up to 2, shifted to start at -1.
    return static_cast<float>(static_cast<double>(r >> 11) / 4503599627370496.0 - 1.0);
}

double Phasor::step(double hz) {
    const double now = phase_;
    phase_ += hz / kSampleRate;
    phase_ -= std::floor(phase_);
    return now;
}

double triangle(double phase) {
    const double p = phase - std::floor(phase);
    // Starts at 0 rising, like sine.
    if (p < 0.25)
        return 4.0 * p;
    if (p < 0.75)
        return 2.0 - 4.0 * p;
    return 4.0 * p - 4.0;
}

double softSaw(double phase, int count, double tilt) {
    double sum = 0.0;
    for (int n = 1; n <= count; ++n) {
        sum += std::sin(kTwoPi * phase * n) / std::pow(n, tilt);
    }
    return sum;
}

Svf::Out Svf::process(double x, double cutoffHz, double q) {
    // tan() grows without bound towards half the sample rate, so the cutoff stops at 19845 Hz.
    const double fc = std::clamp(cutoffHz, 10.0, 0.45 * kSampleRate);
    const double g = std::tan(kPi * fc / kSampleRate);
    const double k = 1.0 / std::max(q, 0.05);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, x - k * v1 - v2};
}

double OnePole::lowpass(double x, double cutoffHz) {
    const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / kSampleRate);
    z_ += a * (x - z_);
    return z_;
}

double attackDecay(double t, double attack, double tau) {
    if (t < 0.0)
        return 0.0;
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / tau);
}

double adsr(double t, double attack, double decay, double sustain, double gate, double release) {
    if (t < 0.0)
        return 0.0;
    auto held = [&](double u) {
        if (u < attack)
            return u / attack;
        if (u < attack + decay)
            return 1.0 - (1.0 - sustain) * (u - attack) / decay;
        return sustain;
    };
    if (t < gate)
        return held(t);
    // Release starts from the level reached at `gate`, which avoids a jump: with attack 0.1 and
    // gate 0.05 it falls from 0.5.
    const double level = held(gate);
    const double r = (t - gate) / release;
    return r >= 1.0 ? 0.0 : level * (1.0 - r);
}

double window(double t, double length, double fadeIn, double fadeOut) {
    if (t < 0.0 || t > length)
        return 0.0;
    // The fades multiply, so they may overlap in a short window.
    double w = 1.0;
    if (fadeIn > 0.0 && t < fadeIn)
        w *= 0.5 - 0.5 * std::cos(kPi * t / fadeIn);
    if (fadeOut > 0.0 && t > length - fadeOut) {
        w *= 0.5 - 0.5 * std::cos(kPi * (length - t) / fadeOut);
    }
    return w;
}

}  // namespace synth
