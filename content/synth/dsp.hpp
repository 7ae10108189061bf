// Building blocks of the synthesiser: oscillators, noise, filters and envelopes.
// Everything works on mono float samples at kSampleRate; nothing here holds global state.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth {

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Buffer = std::vector<float>;

// Number of samples in `seconds`, rounded to the nearest sample.
inline std::size_t samplesFor(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

// Time in seconds of sample `i`.
inline double timeOf(std::size_t i) {
    return static_cast<double>(i) / kSampleRate;
}

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
inline double midiToHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Deterministic white noise in [-1, 1] (xorshift64*), seeded per sound.
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : state_(seed ? seed : 0x9e3779b97f4a7c15ull) {}
    float next();

  private:
    std::uint64_t state_;
};

// A phase accumulator in cycles [0, 1); the frequency may change every sample.
class Phasor {
  public:
    explicit Phasor(double startPhase = 0.0) : phase_(startPhase) {}
    // Advances by one sample at `hz` and returns the phase before the step.
    double step(double hz);

  private:
    double phase_;
};

inline double sine(double phase) {
    return std::sin(kTwoPi * phase);
}
// Triangle wave in [-1, 1] with the same phase as sine().
double triangle(double phase);
// Sum of harmonics 1..count with amplitudes 1/n^tilt: a soft, band-limited saw-like tone.
double softSaw(double phase, int count, double tilt);

// Topology-preserving state-variable filter; cutoff and resonance may change per sample.
class Svf {
  public:
    struct Out {
        double low, band, high;
    };
    Out process(double x, double cutoffHz, double q);

  private:
    double ic1_ = 0.0, ic2_ = 0.0;
};

// One-pole low-pass, for smoothing and gentle darkening.
class OnePole {
  public:
    double lowpass(double x, double cutoffHz);
    double highpass(double x, double cutoffHz) { return x - lowpass(x, cutoffHz); }

  private:
    double z_ = 0.0;
};

// Envelopes: functions of the time t (seconds) since the note started.
// Rises linearly over `attack`, then decays exponentially with time constant `tau`.
double attackDecay(double t, double attack, double tau);
// Attack, decay to `sustain`, hold until `gate`, then release linearly over `release`.
double adsr(double t, double attack, double decay, double sustain, double gate, double release);
// Smooth 0..1 window over [0, length]: raised-cosine fade in over `fadeIn`, out over `fadeOut`.
double window(double t, double length, double fadeIn, double fadeOut);

}  // namespace synth
