// The built content folder against content/manifest.txt: every file the game loads by
// name is there and opens the way the game opens it: pictures decode, particle files
// parse and name a picture that exists, sounds load in SDL_mixer without clipping,
// fonts open. And the folder stays small enough to ship.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend/codecs/Codecs.h"
#include "engine/core/ParticleSystem.h"
#include "harness/Harness.h"

namespace molarix {
namespace {

namespace fs = std::filesystem;

// The smallest picture the game uses is a 20 x 20 dot; anything smaller is a broken render.
constexpr int kMinPictureSide = 16;
constexpr std::uintmax_t kMaxFolderBytes = 25u << 20;
// Peaks above this are clipped or close to it: the sounds should leave headroom.
constexpr int kMaxPeak = 32440;  // 0.99 of full scale
// One-shot effects are short; the loops and the music are not bound by it.
constexpr double kMaxEffectSeconds = 1.5;
constexpr double kMaxClickSeconds = 0.1;
// The encoder adds up to about two frames of padding (2 x 1152 samples at 44.1 kHz).
constexpr double kEncoderSlackSeconds = 0.06;
const std::set<std::string> kLongSounds = {"gameplay_music.mp3", "motor.mp3", "Machine1.mp3"};
const std::set<std::string> kClicks = {"click.mp3"};
constexpr const char* kMusic = "gameplay_music.mp3";

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool hasExtension(const std::string& name, const std::string& ext) {
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

class ContentManifest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ifstream in(MOLARIX_CONTENT_MANIFEST);
        ASSERT_TRUE(in) << "cannot read " << MOLARIX_CONTENT_MANIFEST;
        for (std::string line; std::getline(in, line);) {
            line.erase(line.find_last_not_of(" \t\r") + 1);
            if (!line.empty() && line[0] != '#') {
                listed.push_back(line);
            }
        }
        ASSERT_FALSE(listed.empty());
        dir = builtContentDir();
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
    }

    std::vector<std::string> listedWith(const std::string& ext) const {
        std::vector<std::string> out;
        for (const std::string& name : listed) {
            if (hasExtension(name, ext)) {
                out.push_back(name);
            }
        }
        return out;
    }

    std::vector<std::string> listed;
    fs::path dir;
};

TEST_F(ContentManifest, TheBuiltFolderHoldsExactlyTheListedFiles) {
    const std::set<std::string> names(listed.begin(), listed.end());
    EXPECT_EQ(names.size(), listed.size()) << "a file is listed twice";
    for (const std::string& name : listed) {
        EXPECT_TRUE(fs::is_regular_file(dir / name)) << "missing: " << name;
    }
    auto isContent = [](const std::string& name) {
        return hasExtension(name, ".png") || hasExtension(name, ".plist") ||
               hasExtension(name, ".mp3") || hasExtension(name, ".ttf") ||
               hasExtension(name, ".plan");
    };
    // A built picture or sound that the manifest lacks means the manifest is behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && isContent(name)) {
            EXPECT_TRUE(names.count(name)) << "not in the manifest: " << name;
        }
    }
    for (const std::string& name : listed) {
        EXPECT_TRUE(isContent(name)) << "not a kind of file the game opens: " << name;
    }
}

TEST_F(ContentManifest, TheFolderIsUnder25Megabytes) {
    std::uintmax_t total = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            total += entry.file_size();
        }
    }
    EXPECT_LT(total, kMaxFolderBytes) << total << " bytes";
}

TEST_F(ContentManifest, PicturesDecodeAndShowSomething) {
    auto codec = mx::makePngCodec();
    const std::vector<std::string> pictures = listedWith(".png");
    ASSERT_FALSE(pictures.empty());
    for (const std::string& name : pictures) {
        SCOPED_TRACE(name);
        std::string error;
        std::optional<mx::Image> image = codec->decode(readBytes(dir / name), {}, error);
        ASSERT_TRUE(image) << error;
        EXPECT_GE(image->width, kMinPictureSide);
        EXPECT_GE(image->height, kMinPictureSide);
        ASSERT_EQ(image->rgba.size(), size_t(image->width) * size_t(image->height) * 4);
        bool anyOpaque = false;
        for (size_t i = 3; i < image->rgba.size() && !anyOpaque; i += 4) {
            anyOpaque = image->rgba[i] > 0;
        }
        EXPECT_TRUE(anyOpaque) << "fully transparent";
    }
}

TEST_F(ContentManifest, ParticleFilesParseAndNameAListedPicture) {
    const std::vector<std::string> effects = listedWith(".plist");
    ASSERT_FALSE(effects.empty());
    const std::set<std::string> names(listed.begin(), listed.end());
    for (const std::string& name : effects) {
        SCOPED_TRACE(name);
        mx::ParticleConfig config;
        std::string error;
        ASSERT_TRUE(mx::parseParticleFile(readText(dir / name), config, error)) << error;
        ASSERT_FALSE(config.textureFile.empty());
        EXPECT_TRUE(names.count(config.textureFile)) << config.textureFile;
        EXPECT_TRUE(fs::is_regular_file(dir / config.textureFile)) << config.textureFile;
        EXPECT_GT(config.maxParticles, 0);
        EXPECT_GT(config.lifespan + config.lifespanVariance, 0);
    }
}

// SDL_mixer on the dummy audio driver, opened for the test and closed after it.
class Mixer {
  public:
    Mixer() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error_ = SDL_GetError();
            return;
        }
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(kRate, AUDIO_S16SYS, kChannels, 1024) != 0) {
            error_ = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        open_ = true;
    }
    ~Mixer() {
        if (open_) {
            Mix_CloseAudio();
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
    bool open() const { return open_; }
    const std::string& error() const { return error_; }
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

  private:
    bool open_ = false;
    std::string error_;
};

TEST_F(ContentManifest, SoundsLoadInSdlMixerWithHeadroomAndTheirLengths) {
    Mixer mixer;
    ASSERT_TRUE(mixer.open()) << mixer.error();
    const std::vector<std::string> sounds = listedWith(".mp3");
    ASSERT_FALSE(sounds.empty());
    ASSERT_TRUE(std::count(sounds.begin(), sounds.end(), kMusic));
    for (const std::string& name : sounds) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        if (name == kMusic) {
            Mix_Music* music = Mix_LoadMUS(path.c_str());
            EXPECT_TRUE(music) << Mix_GetError();
            if (music) {
                Mix_FreeMusic(music);
            }
        }
        // Every sound, the music too, decodes as a whole, so its samples can be checked.
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        ASSERT_TRUE(chunk) << Mix_GetError();
        const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
        const size_t count = chunk->alen / sizeof(int16_t);
        int peak = 0;
        for (size_t i = 0; i < count; ++i) {
            peak = std::max(peak, std::abs(int(samples[i])));
        }
        const double seconds = double(count) / (Mixer::kRate * Mixer::kChannels);
        Mix_FreeChunk(chunk);
        EXPECT_GT(seconds, 0.02);
        EXPECT_GT(peak, 1000) << "silent";
        EXPECT_LE(peak, kMaxPeak) << "no headroom";
        if (kClicks.count(name)) {
            EXPECT_LE(seconds, kMaxClickSeconds + kEncoderSlackSeconds);
        } else if (!kLongSounds.count(name)) {
            EXPECT_LE(seconds, kMaxEffectSeconds + kEncoderSlackSeconds);
        }
    }
}

TEST_F(ContentManifest, FontsOpenAndMeasureText) {
    const std::vector<std::string> fonts = listedWith(".ttf");
    ASSERT_FALSE(fonts.empty());
    // TTF_Init and TTF_Quit count, so this leaves any other user of SDL_ttf alone.
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    for (const std::string& name : fonts) {
        SCOPED_TRACE(name);
        TTF_Font* font = TTF_OpenFont((dir / name).string().c_str(), 24);
        ASSERT_TRUE(font) << TTF_GetError();
        int w = 0;
        int h = 0;
        EXPECT_EQ(TTF_SizeUTF8(font, "Rurora's teeth", &w, &h), 0);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

}  // namespace
}  // namespace molarix
