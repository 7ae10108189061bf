// Rendering a sound from a function of time, and the last steps before a sound is written:
// joining loops, fading one-shot edges and levelling.
#pragma once

#include <cstddef>

#include "dsp.hpp"

namespace synth {

// Renders `seconds` of sound by calling `f(t)` for every sample time t.
template <class F>
Buffer render(double seconds, F f) {
    Buffer out(samplesFor(seconds));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(f(timeOf(i)));
    }
    return out;
}

// Renders a seamless loop of `seconds`: `f` runs for a short pre-roll (so filters settle),
// then the loop, then `crossfade` seconds more, which are blended into the loop's start so the
// last sample runs straight into the first.
template <class F>
Buffer renderLoop(double seconds, double crossfade, F f) {
    const std::size_t preRoll = samplesFor(0.25);
    const std::size_t length = samplesFor(seconds);
    const std::size_t fade = samplesFor(crossfade);
    Buffer raw(preRoll + length + fade);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<float>(f(timeOf(i)));
    }
    Buffer out(raw.begin() + static_cast<std::ptrdiff_t>(preRoll), raw.end());
    for (std::size_t i = 0; i < fade; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(fade);
        out[i] = out[i] * w + out[length + i] * (1.0f - w);
    }
    out.resize(length);
    return out;
}

// Adds everything after `length` onto the start and cuts the buffer to `length`: the ringing
// tails of the notes at the end of a loop sound over its start, as they would when it repeats.
void foldTail(Buffer& samples, std::size_t length);

// Removes any constant offset.
void removeDc(Buffer& samples);

// Cuts the quiet lead-in of a one-shot: everything before the first sample within 40 dB of
// the peak, but for `keepSeconds` before it, so the sound starts with the picture.
void trimLeadingSilence(Buffer& samples, double keepSeconds);

// Short raised-cosine fades at both ends so a one-shot starts and ends at silence.
void fadeEdges(Buffer& samples, double fadeInSeconds, double fadeOutSeconds);

struct Levels {
    double peakDb;      // highest absolute sample, dBFS
    double loudnessDb;  // loudest 50 ms RMS window, dBFS
};

// Measures a buffer.
Levels measure(const Buffer& samples);

// Scales the sound so its loudest 50 ms window reaches `loudnessDb`. Short peaks that would
// pass `peakCeilingDb` are rounded off by a soft limiter (at most 6 dB of them: a spikier
// sound is turned down instead), so clicks and scrapes sound as loud as the rest. Returns
// the levels after scaling.
Levels normalise(Buffer& samples, double loudnessDb, double peakCeilingDb);

}  // namespace synth
