// The drilling screen's two loops. Every tone runs at a whole number of hertz, so it completes
// whole cycles over the loop; the noise parts are joined by renderLoop's crossfade.
#include <cmath>

#include "finish.hpp"
#include "sounds.hpp"

namespace synth {

// A toy drill motor: a buzzing 150 Hz tone, darkened, with a thin high whine, a 25 Hz flutter
// and a little air noise. Loops every 1.0 s.
Buffer drillMotorLoop() {
    Phasor motor, whine, flutter;
    Noise noise(61);
    OnePole dark1, dark2;
    Svf air;
    return renderLoop(1.0, 0.1, [&](double) {
        const double buzz =
            dark2.lowpass(dark1.lowpass(softSaw(motor.step(150.0), 14, 1.1), 2200.0), 2600.0);
        const double flut = 1.0 + 0.18 * sine(flutter.step(25.0));
        const double high = 0.12 * sine(whine.step(1900.0));
        const double hiss = 0.25 * air.process(noise.next(), 3000.0, 0.7).band;
        return flut * (buzz + high) + hiss;
    });
}

// A soft sci-fi laser hum: a 220 Hz tone with a few harmonics, a slow 1 Hz beat against a
// second voice at 221 Hz, a gentle vibrato and a shimmering top. Loops every 2.0 s.
Buffer laserHumLoop() {
    Phasor root, beat, vibrato, shimmer, shimmerTrem;
    Noise noise(62);
    Svf sparkle;
    return renderLoop(2.0, 0.15, [&](double) {
        const double vib = 0.004 * sine(vibrato.step(5.0));
        const double p = root.step(220.0 * (1.0 + vib));
        const double body =
            sine(p) + 0.45 * sine(2.0 * p) + 0.2 * sine(3.0 * p) + 0.08 * sine(4.0 * p);
        const double second = 0.5 * sine(beat.step(221.0));
        const double top =
            0.12 * sine(shimmer.step(1760.0)) * (0.6 + 0.4 * sine(shimmerTrem.step(3.0)));
        const double fizz = 0.05 * sparkle.process(noise.next(), 5000.0, 1.2).band;
        return body + second + top + fizz;
    });
}

}  // namespace synth
