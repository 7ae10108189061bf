// Cleaning and bleaching tools: brush, water spray, suction, dirt scraper, bleaching light.
#include <cmath>

#include "finish.hpp"
#include "sounds.hpp"

namespace synth {

// Two quick strokes of soft bristles: band-passed noise, each stroke a little different in
// colour, with a sparse crackle of bristle tips on top. 0.3 s; played again on every move.
Buffer brushScrub() {
    Noise noise(21), grains(22);
    Svf body, tips;
    return render(0.3, [&](double t) {
        const bool second = t >= 0.15;
        const double st = second ? t - 0.15 : t;
        const double stroke = window(st, 0.14, 0.03, 0.07);
        const double centre = second ? 2300.0 : 3000.0 + 1500.0 * st;
        const double hiss = body.process(noise.next(), centre, 0.9).band;
        const double g = grains.next();
        const double crackle = tips.process(g * g * g * g * g * 6.0, 6000.0, 1.5).band;
        return stroke * (hiss + 0.5 * crackle);
    });
}

// A gentle water jet: bright filtered noise with a slow flutter and a few droplet blips. 1.2 s.
Buffer waterSpray() {
    Noise noise(31), flutterNoise(32), drops(33);
    Svf jet, mist;
    OnePole flutter, hp, soft;
    Phasor drop;
    double dropStart = -1.0, dropHz = 0.0;
    return render(1.2, [&](double t) {
        const double n = noise.next();
        const double wobble = 1.0 + 2.5 * flutter.lowpass(flutterNoise.next(), 6.0);
        const double stream =
            jet.process(n, 3500.0, 0.7).band + 0.3 * mist.process(n, 7000.0, 0.9).band;
        const double shape = window(t, 1.2, 0.05, 0.45);
        if (drops.next() > 0.99975f && t < 0.9) {
            dropStart = t;
            dropHz = 1800.0 + 1200.0 * (0.5 + 0.5 * drops.next());
        }
        double blip = 0.0;
        if (dropStart >= 0.0) {
            const double dt = t - dropStart;
            blip = sine(drop.step(dropHz * (1.0 + 4.0 * dt))) * attackDecay(dt, 0.001, 0.012);
        }
        return shape * (soft.lowpass(hp.highpass(stream, 700.0), 9000.0) * wobble + 0.25 * blip);
    });
}

// A soft suck: noise through a band-pass that rises as the pull swells, then stops short. 0.6 s.
Buffer softSuck() {
    Noise noise(41);
    Svf air;
    Phasor slurp;
    return render(0.6, [&](double t) {
        const double progress = std::min(t / 0.5, 1.0);
        const double centre = 350.0 * std::pow(6.0, progress);
        // audible from the first moment, growing as the water is drawn in
        const double swell = (0.35 + 0.65 * progress * progress) * window(t, 0.6, 0.01, 0.09);
        const double whoosh = air.process(noise.next(), centre, 1.6).band;
        const double tone = sine(slurp.step(180.0 + 420.0 * progress)) * 0.12;
        return swell * (whoosh + tone);
    });
}

// A friendly scrape: noise through a narrow band, chopped by an uneven stick-slip rhythm. 0.45 s.
Buffer dirtScrape() {
    Noise noise(51), jitter(52);
    Svf edge, grit;
    Phasor slip;
    double rate = 38.0, last = 1.0;
    return render(0.45, [&](double t) {
        const double n = noise.next();
        const double p = slip.step(rate);
        if (p < last)
            rate = 30.0 + 16.0 * (0.5 + 0.5 * jitter.next());  // a new slip begins
        last = p;
        const double chop = std::pow(1.0 - p, 3.0);
        const double scrape = edge.process(n, 1300.0 + 500.0 * t, 3.0).band;
        const double rough = grit.process(n, 450.0, 0.8).low;
        return window(t, 0.45, 0.02, 0.12) * (chop * scrape * 1.4 + 0.35 * rough * chop);
    });
}

// The bleaching light powering up: a warm tone sweeping upwards with a quickening shimmer,
// finished by a bright ding. 1.45 s.
Buffer energisingHum() {
    Phasor tone, tremolo, ding;
    OnePole dark;
    return render(1.45, [&](double t) {
        const double rise = std::min(t / 1.15, 1.0);
        const double hz = 170.0 * std::pow(4.0, rise);
        const double buzz = dark.lowpass(softSaw(tone.step(hz), 7, 1.4), 900.0 + 2200.0 * rise);
        const double trem = 0.75 + 0.25 * sine(tremolo.step(5.0 + 17.0 * rise));
        const double hum = buzz * trem * window(t, 1.22, 0.08, 0.12) * (0.5 + 0.5 * rise);
        const double bell = sine(ding.step(1397.0)) * attackDecay(t - 1.12, 0.003, 0.12);
        return 0.8 * hum + 0.5 * bell;
    });
}

}  // namespace synth
