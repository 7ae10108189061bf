// Braces fitting: the clip snap, the glue squeeze and the ball click.
#include <cmath>

#include "finish.hpp"
#include "sounds.hpp"

namespace synth {

// A plastic clip snapping home: a bright transient with a short ping, then the latch. 0.15 s.
Buffer clipSnap() {
    Noise noise(71);
    OnePole hp;
    Phasor ping, latch, thunk;
    return render(0.15, [&](double t) {
        const double crack = hp.highpass(noise.next(), 2500.0) * attackDecay(t, 0.0002, 0.002);
        const double first = sine(ping.step(3200.0)) * attackDecay(t, 0.0005, 0.014);
        const double low = sine(thunk.step(320.0)) * attackDecay(t, 0.001, 0.02);
        const double second = sine(latch.step(2400.0)) * attackDecay(t - 0.035, 0.0005, 0.02);
        return 0.9 * crack + 0.6 * first + 0.5 * low + 0.45 * second;
    });
}

// A soft tube of paste squeezed: a wobbling low-passed squish and a cute "blorp". 0.45 s.
Buffer pasteSqueeze() {
    Noise noise(81);
    Svf squish;
    Phasor blorp, wobble;
    return render(0.45, [&](double t) {
        const double w = sine(wobble.step(12.0));
        const double mush = squish.process(noise.next(), 700.0 + 450.0 * w, 2.2).low;
        const double pitch = 260.0 - 140.0 * std::sin(kPi * std::min(t / 0.4, 1.0)) + 12.0 * w;
        const double tone = sine(blorp.step(pitch));
        return window(t, 0.45, 0.04, 0.15) * (0.7 * mush + 0.45 * tone);
    });
}

// A small ball clicking into place and bouncing twice: a hard plastic "tok". 0.22 s.
Buffer ballClick() {
    struct Tap {
        double start, level;
    };
    constexpr Tap kTaps[] = {{0.0, 1.0}, {0.085, 0.4}, {0.14, 0.15}};
    Buffer out(samplesFor(0.22), 0.0f);
    for (const Tap& tap : kTaps) {
        const std::size_t first = samplesFor(tap.start);
        for (std::size_t i = first; i < out.size(); ++i) {
            const double t = timeOf(i - first);
            const double hz = 1350.0 * (1.0 + 0.15 * std::exp(-t / 0.004));
            const double v = std::sin(kTwoPi * hz * t) * attackDecay(t, 0.0004, 0.018) +
                             0.35 * std::sin(kTwoPi * hz * 3.1 * t) * attackDecay(t, 0.0003, 0.006);
            out[i] += static_cast<float>(tap.level * v);
        }
    }
    return out;
}

}  // namespace synth
