// Interface sounds: the button click, one typewriter key, the completion chimes.
#include <cmath>

#include "finish.hpp"
#include "sounds.hpp"

namespace synth {

// A round "pop": a sine that drops quickly in pitch, with a tiny bright tick on top. 70 ms.
Buffer click() {
    Phasor tone;
    Noise noise(11);
    OnePole hp;
    return render(0.07, [&](double t) {
        const double hz = 700.0 + 900.0 * std::exp(-t / 0.012);
        const double body = sine(tone.step(hz)) * attackDecay(t, 0.0015, 0.014);
        const double tick = hp.highpass(noise.next(), 3000.0) * attackDecay(t, 0.0003, 0.0025);
        return 0.8 * body + 0.35 * tick;
    });
}

// One key of a toy typewriter: a bright clack, a short wooden body and a faint key release. 60 ms.
Buffer typewriterKey() {
    Phasor body;
    Noise noise(12);
    Svf clack, release;
    return render(0.06, [&](double t) {
        const double n = noise.next();
        const double hit = clack.process(n, 3600.0, 1.8).band * attackDecay(t, 0.0004, 0.005);
        const double thump =
            sine(body.step(190.0 - 60.0 * t / 0.06)) * attackDecay(t, 0.001, 0.012);
        const double up =
            release.process(n, 5200.0, 2.5).band * attackDecay(t - 0.032, 0.0004, 0.003);
        return 1.0 * hit + 0.45 * thump + 0.35 * up;
    });
}

// A rising roll of soft glockenspiel notes on a C major chord, the last one ringing out. 1.45 s.
Buffer chimesRoll() {
    struct Strike {
        double start, note, velocity;
    };
    constexpr Strike kStrikes[] = {
        {0.00, 84, 0.55}, {0.07, 88, 0.6},  {0.14, 91, 0.65}, {0.21, 96, 0.75}, {0.28, 100, 0.8},
        {0.35, 103, 0.7}, {0.42, 108, 0.6}, {0.55, 96, 0.5},  {0.55, 100, 0.4}, {0.55, 103, 0.35},
    };
    // Partials of a small metal bar, softened so the chord stays sweet.
    struct Partial {
        double ratio, amp, decay;
    };
    constexpr Partial kPartials[] = {
        {1.0, 1.0, 0.55}, {2.0, 0.18, 0.3}, {3.0, 0.12, 0.18}, {5.4, 0.06, 0.08}};
    constexpr double kLength = 1.45;
    Buffer out(samplesFor(kLength), 0.0f);
    for (const Strike& s : kStrikes) {
        const double f = midiToHz(s.note);
        const std::size_t first = samplesFor(s.start);
        for (std::size_t i = first; i < out.size(); ++i) {
            const double t = timeOf(i - first);
            double v = 0.0;
            for (const Partial& p : kPartials) {
                if (f * p.ratio > 18000.0)
                    continue;
                v += p.amp * std::sin(kTwoPi * f * p.ratio * t) * attackDecay(t, 0.002, p.decay);
            }
            out[i] += static_cast<float>(s.velocity * v);
        }
    }
    fadeEdges(out, 0.0, 0.25);
    return out;
}

}  // namespace synth
