// molarix-synth: renders one of the game's sounds to a WAV file.
//   molarix-synth NAME OUT.wav   render sound NAME
//   molarix-synth --list         print every sound name, one a line
#include <cstdio>
#include <string>
#include <string_view>

#include "finish.hpp"
#include "sounds.hpp"
#include "wav_writer.hpp"

namespace {

// Below -3 dBFS with room for the small overshoot of MP3 decoding.
constexpr double kPeakCeilingDb = -3.5;

int usage() {
    std::fprintf(stderr, "usage: molarix-synth NAME OUT.wav | --list\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (auto* s = synth::soundsBegin(); s != synth::soundsEnd(); ++s) {
            std::printf("%.*s\n", static_cast<int>(s->name.size()), s->name.data());
        }
        return 0;
    }
    if (argc != 3)
        return usage();
    const synth::SoundSpec* spec = synth::findSound(argv[1]);
    if (!spec) {
        std::fprintf(stderr, "molarix-synth: unknown sound '%s'\n", argv[1]);
        return 2;
    }
    synth::Buffer samples = spec->make();
    synth::removeDc(samples);
    if (spec->kind == synth::SoundKind::OneShot) {
        synth::trimLeadingSilence(samples, 0.002);
        synth::fadeEdges(samples, 0.0005, 0.01);
    }
    const synth::Levels levels = synth::normalise(samples, spec->loudnessDb, kPeakCeilingDb);
    std::string error;
    if (!synth::writeWav(argv[2], samples, error)) {
        std::fprintf(stderr, "molarix-synth: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %.3f s, peak %.1f dBFS, loudness %.1f dBFS\n", argv[1],
                static_cast<double>(samples.size()) / synth::kSampleRate, levels.peakDb,
                levels.loudnessDb);
    return 0;
}
