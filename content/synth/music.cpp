// The background tune: 16 bars at 100 beats a minute in C major (38.4 s), a marimba-and-flute
// melody over soft pad chords, a plucked bass and a light kit. The last bar ends in a pickup that
// leads back into the first, so the turn of the loop sounds like any other bar line. The loop
// is exactly 16 bars long;
// the notes still ringing at the end (and the melody's echo) are folded onto the start, so the
// tune runs round without a seam.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "finish.hpp"
#include "sounds.hpp"

namespace synth {
namespace {

constexpr double kBeat = 60.0 / 100.0;
constexpr int kBeatsPerBar = 4;
constexpr double kBar = kBeat * kBeatsPerBar;

// One string per bar: "NOTE:BEATS" (NOTE like E5, F#4, Bb3, or r for a rest).
constexpr std::string_view kMelody[] = {
    "E5:1 G5:1 C6:1.5 G5:0.5",      "A5:1 G5:0.5 E5:0.5 C5:2",
    "F5:1 A5:1 C6:1 A5:1",          "G5:1.5 F5:0.5 E5:1 D5:1",
    "E5:1 G5:1 C6:1 E6:1",          "D6:1 C6:0.5 A5:0.5 E5:2",
    "F5:1 A5:1 B5:1 D6:1",          "C6:3 r:1",
    "A5:0.5 C6:0.5 A5:1 F5:2",      "G5:0.5 B5:0.5 D6:1 B5:2",
    "G5:1 E5:1 B4:1 E5:1",          "A5:1.5 C6:0.5 E6:2",
    "F5:1 E5:0.5 F5:0.5 A5:1 C6:1", "B5:1 A5:0.5 B5:0.5 D6:2",
    "E6:1 D6:0.5 C6:0.5 G5:1 E5:1", "D5:1 G5:1 B4:1 C5:0.5 D5:0.5",
};

// One string per bar: one chord, or two that share the bar.
constexpr std::string_view kChords[] = {
    "C", "Am", "F", "G", "C", "Am", "Dm G", "C", "F", "G", "Em", "Am", "F", "G", "C", "G",
};

constexpr int kBars = static_cast<int>(std::size(kMelody));
static_assert(std::size(kChords) == std::size(kMelody));

// Pitch class of a note letter (C = 0).
int pitchClass(char letter) {
    constexpr int kClasses[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    return kClasses[letter - 'A'];
}

// Parses "E5", "F#4", "Bb3" into a MIDI note number.
int parseNote(std::string_view s) {
    int pc = pitchClass(s[0]);
    std::size_t i = 1;
    if (s[i] == '#')
        ++pc, ++i;
    if (s[i] == 'b')
        --pc, ++i;
    return (s[i] - '0' + 1) * 12 + pc;
}

// Calls f(startBeat, beats, text) for every space-separated "TEXT:BEATS" item of a bar.
template <class F>
void forEachItem(std::string_view bar, F f) {
    double beat = 0.0;
    while (!bar.empty()) {
        const std::size_t end = bar.find(' ');
        const std::string_view item = bar.substr(0, end);
        const std::size_t colon = item.find(':');
        const double beats = std::strtod(std::string(item.substr(colon + 1)).c_str(), nullptr);
        f(beat, beats, item.substr(0, colon));
        beat += beats;
        bar = end == std::string_view::npos ? std::string_view() : bar.substr(end + 1);
    }
}

struct Chord {
    int root;  // pitch class
    bool minor;
};

Chord parseChord(std::string_view s) {
    int pc = pitchClass(s[0]);
    std::size_t i = 1;
    if (i < s.size() && s[i] == '#')
        ++pc, ++i;
    if (i < s.size() && s[i] == 'b')
        --pc, ++i;
    return {(pc + 12) % 12, i < s.size() && s[i] == 'm'};
}

// Lifts or drops pitch class `pc` into the octave [low, low + 12).
int placeInRange(int pc, int low) {
    return low + ((pc - low) % 12 + 12) % 12;
}

// Adds `f(t)` to `out` from `start` for `length` seconds.
template <class F>
void addNote(Buffer& out, double start, double length, F f) {
    const std::size_t first = samplesFor(start);
    const std::size_t last = std::min(out.size(), first + samplesFor(length));
    for (std::size_t i = first; i < last; ++i) {
        out[i] += static_cast<float>(f(timeOf(i - first)));
    }
}

// Marimba strike doubled by a soft flute that holds the note for its length.
void addMelodyNote(Buffer& out, double start, double length, int note) {
    const double hz = midiToHz(note);
    Phasor flute, vib;
    addNote(out, start, length + 1.2, [&](double t) {
        const double bar = std::sin(kTwoPi * hz * t) * attackDecay(t, 0.002, 0.45) +
                           0.25 * std::sin(kTwoPi * hz * 4.0 * t) * attackDecay(t, 0.001, 0.06) +
                           0.06 * std::sin(kTwoPi * hz * 10.0 * t) * attackDecay(t, 0.0005, 0.015);
        const double p = flute.step(hz * (1.0 + 0.003 * sine(vib.step(5.0)) * std::min(t, 1.0)));
        const double air =
            (sine(p) + 0.18 * sine(2.0 * p)) * adsr(t, 0.04, 0.15, 0.6, length * 0.95, 0.18);
        return 0.55 * bar + 0.3 * air;
    });
}

// Two slightly detuned soft saws with a slow swell: the chord pad.
void addPadNote(Buffer& out, double start, double length, int note) {
    const double hz = midiToHz(note);
    Phasor a, b;
    addNote(out, start, length + 0.5, [&](double t) {
        const double tone =
            softSaw(a.step(hz * 1.0017), 6, 1.7) + softSaw(b.step(hz * 0.9983), 6, 1.7);
        return 0.05 * tone * adsr(t, 0.08, 0.4, 0.8, length, 0.45);
    });
}

// A round plucked bass.
void addBassNote(Buffer& out, double start, double length, int note) {
    const double hz = midiToHz(note);
    Phasor p;
    addNote(out, start, length + 0.1, [&](double t) {
        const double ph = p.step(hz);
        const double tone = sine(ph) + 0.3 * sine(2.0 * ph) + 0.08 * sine(3.0 * ph);
        return 0.32 * tone * attackDecay(t, 0.006, 0.5) * adsr(t, 0.0, 0.0, 1.0, length, 0.08);
    });
}

void addKick(Buffer& out, double start) {
    Phasor p;
    addNote(out, start, 0.4, [&](double t) {
        return 0.5 * sine(p.step(48.0 + 85.0 * std::exp(-t / 0.03))) * attackDecay(t, 0.002, 0.12);
    });
}

void addHat(Buffer& out, double start, double level, Noise& noise) {
    Svf hp;
    addNote(out, start, 0.12, [&](double t) {
        return level * hp.process(noise.next(), 8000.0, 0.9).high * attackDecay(t, 0.0005, 0.022);
    });
}

void addRim(Buffer& out, double start, Noise& noise) {
    Svf bp;
    Phasor p;
    addNote(out, start, 0.25, [&](double t) {
        const double snap =
            bp.process(noise.next(), 1900.0, 1.4).band * attackDecay(t, 0.001, 0.045);
        const double knock = sine(p.step(340.0)) * attackDecay(t, 0.001, 0.025);
        return 0.22 * snap + 0.12 * knock;
    });
}

// A dotted-eighth echo at a quarter of the level, for the melody only.
void addEcho(Buffer& samples) {
    const std::size_t delay = samplesFor(kBeat * 0.75);
    for (std::size_t i = delay; i < samples.size(); ++i) {
        samples[i] += 0.25f * samples[i - delay];
    }
}

}  // namespace

Buffer gameplayMusic() {
    const std::size_t loopLength = samplesFor(kBars * kBar);
    const std::size_t tail = samplesFor(3.0);
    Buffer melody(loopLength + tail, 0.0f);
    Buffer band(loopLength + tail, 0.0f);
    Noise drumNoise(91);

    for (int bar = 0; bar < kBars; ++bar) {
        const double barStart = bar * kBar;
        forEachItem(kMelody[bar], [&](double beat, double beats, std::string_view note) {
            if (note == "r")
                return;
            addMelodyNote(melody, barStart + beat * kBeat, beats * kBeat, parseNote(note));
        });

        // Chords share the bar evenly: "Dm G" gives two beats each.
        std::string_view names = kChords[bar];
        const int count = names.find(' ') == std::string_view::npos ? 1 : 2;
        const double chordBeats = static_cast<double>(kBeatsPerBar) / count;
        for (int c = 0; c < count; ++c) {
            const std::size_t space = names.find(' ');
            const Chord chord = parseChord(names.substr(0, space));
            names = space == std::string_view::npos ? names : names.substr(space + 1);
            const double start = barStart + c * chordBeats * kBeat;
            const double length = chordBeats * kBeat;
            const int third = chord.minor ? 3 : 4;
            for (int interval : {0, third, 7}) {
                addPadNote(band, start, length, placeInRange(chord.root + interval, 55));
            }
            // Bass: root, a pickup, the fifth, the root an octave up (compressed for half bars).
            const int root = placeInRange(chord.root, 40);
            if (count == 1) {
                addBassNote(band, start, 1.4 * kBeat, root);
                addBassNote(band, start + 1.5 * kBeat, 0.4 * kBeat, root);
                addBassNote(band, start + 2.0 * kBeat, 0.9 * kBeat, root + 7);
                addBassNote(band, start + 3.0 * kBeat, 0.9 * kBeat, root + 12);
            } else {
                addBassNote(band, start, 0.9 * kBeat, root);
                addBassNote(band, start + kBeat, 0.9 * kBeat, root + 7);
            }
        }

        for (int beat = 0; beat < kBeatsPerBar; ++beat) {
            const double t = barStart + beat * kBeat;
            if (beat % 2 == 0)
                addKick(band, t);
            if (beat % 2 == 1)
                addRim(band, t, drumNoise);
            addHat(band, t, 0.06, drumNoise);
            addHat(band, t + 0.5 * kBeat, 0.1, drumNoise);
        }
    }

    addEcho(melody);
    for (std::size_t i = 0; i < band.size(); ++i)
        band[i] += melody[i];
    foldTail(band, loopLength);
    return band;
}

}  // namespace synth
