/*
 * Measures and reshapes a finished buffer in place: it joins loop tails, takes out offset, cuts
 * and fades edges, and sets the level. Levels are handled in decibels but applied as plain
 * factors. normalise relies on measure both to choose its gain and to report the result, so edits
 * that change the samples belong before it.
 */
#include "finish.hpp"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

// The floor keeps log10 away from zero, so silence reads as -180 dB.
double toDb(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-9));
}

}  // namespace

void foldTail(Buffer& samples, std::size_t length) {
    for (std::size_t i = length; i < samples.size(); ++i) {
        // The modulo lets a tail longer than the loop wrap more than once: with length 100, sample
        // 250 lands on 50. length must not be zero.
        samples[i % length] += samples[i];
    }
    samples.resize(length);
}

void removeDc(Buffer& samples) {
    if (samples.empty())
        return;
    double sum = 0.0;
    for (float s : samples)
        sum += s;
    const auto mean = static_cast<float>(sum / static_cast<double>(samples.size()));
    for (float& s : samples)
        s -= mean;
}

void trimLeadingSilence(Buffer& samples, double keepSeconds) {
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    const float threshold = peak * 0.01f;
    std::size_t first = 0;
    // The strict comparison matters for an all-zero buffer: its threshold is 0, so the scan stops
    // at once and nothing is cut.
    while (first < samples.size() && std::fabs(samples[first]) < threshold)
        ++first;
    const std::size_t keep = samplesFor(keepSeconds);
    if (first > keep)
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(first - keep));
}

void fadeEdges(Buffer& samples, double fadeInSeconds, double fadeOutSeconds) {
    const std::size_t n = samples.size();
    const std::size_t in = std::min(n, samplesFor(fadeInSeconds));
    const std::size_t out = std::min(n, samplesFor(fadeOutSeconds));
    // The first weight is 0. A zero-length fade skips the loop, and with it the division by zero.
    for (std::size_t i = 0; i < in; ++i) {
        samples[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / in));
    }
    for (std::size_t i = 0; i < out; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / out);
        samples[n - 1 - i] *= static_cast<float>(w);
    }
}

Levels measure(const Buffer& samples) {
    double peak = 0.0;
    for (float s : samples)
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    const std::size_t win = std::min(samples.size(), samplesFor(0.05));
    double loudest = 0.0;
    if (win > 0) {
        double energy = 0.0;
        // A running sum: each step adds the new sample and drops the one leaving the window.
        // Sounds shorter than 50 ms are averaged over their whole length.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            energy += static_cast<double>(samples[i]) * samples[i];
            if (i >= win)
                energy -= static_cast<double>(samples[i - win]) * samples[i - win];
            if (i + 1 >= win)
                loudest = std::max(loudest, energy / static_cast<double>(win));
        }
    }
    return {toDb(peak), toDb(std::sqrt(std::max(loudest, 0.0)))};
}

Levels normalise(Buffer& samples, double loudnessDb, double peakCeilingDb) {
    constexpr double kMostLimitedDb = 6.0;
    const Levels before = measure(samples);
    // With target -16, ceiling -3.5, loudness -30 and peak -5, the wanted 14 dB is cut to 7.5,
    // which puts the peak at +2.5.
    const double gainDb =
        std::min(loudnessDb - before.loudnessDb, peakCeilingDb + kMostLimitedDb - before.peakDb);
    const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    // Below the knee the sound passes unchanged; above it, a tanh curve bends it so that
    // even the limited 6 dB of overs stay under the ceiling.
    const double ceiling = std::pow(10.0, peakCeilingDb / 20.0);
    const double knee = ceiling * 0.7;
    for (float& s : samples) {
        double v = s * gain;
        const double a = std::fabs(v);
        if (a > knee) {
            // At the knee tanh starts from 0 with slope 1, so the curve joins without a corner.
            const double over = (a - knee) / (ceiling - knee);
            v = std::copysign(knee + (ceiling - knee) * std::tanh(over), v);
        }
        s = static_cast<float>(v);
    }
    // Measured again because limiting takes energy away.
    return measure(samples);
}

}  // namespace synth
