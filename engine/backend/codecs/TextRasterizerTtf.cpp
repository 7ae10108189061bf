// The text rasteriser on SDL_ttf: white text on transparent, wrapped to a box and
// aligned per line, or as large as the text itself. SDL_ttf is loaded and started at
// the first text.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/backend/codecs/Codecs.h"
#include "engine/backend/codecs/TtfLibrary.h"
#include "engine/backend/loader/LoadedLibrary.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"

namespace mx {

namespace {

constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu";

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using FontPtr = std::unique_ptr<TTF_Font, FreedWith<TTF_Font>>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

class TtfTextRasterizer final : public TextRasterizer {
  public:
    explicit TtfTextRasterizer(std::string fontDir) : fontDir_(std::move(fontDir)) {}

    ~TtfTextRasterizer() override {
        fonts_.clear();  // fonts close before the library does
        if (ready_) {
            ttf_->quit();
        }
    }

    Image render(const std::string& text, const TextStyle& style) override {
        const int boxW = style.box.width > 0 ? int(std::lround(style.box.width)) : 0;
        const int boxH = style.box.height > 0 ? int(std::lround(style.box.height)) : 0;
        TTF_Font* font = fontFor(style.fontName == "bold", style.size);
        if (font == nullptr || text.empty()) {
            return Image::transparent(boxW, boxH);
        }
        ttf_->setFontWrappedAlign(font, style.align == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                        : style.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_LEFT);
        // A wrap length of 0 breaks lines only at '\n'.
        SurfacePtr drawn(
            ttf_->renderUtf8BlendedWrapped(font, text.c_str(), {255, 255, 255, 255}, Uint32(boxW)));
        if (!drawn) {
            return Image::transparent(boxW, boxH);
        }
        SurfacePtr rgba(SDL_ConvertSurfaceFormat(drawn.get(), SDL_PIXELFORMAT_RGBA32, 0));
        if (!rgba) {
            return Image::transparent(boxW, boxH);
        }
        Image image = Image::transparent(boxW > 0 ? boxW : rgba->w, boxH > 0 ? boxH : rgba->h);
        // SDL_ttf aligns lines within the widest one; place that block in the box too.
        int offsetX = 0;
        if (image.width > rgba->w) {
            offsetX = style.align == 1   ? (image.width - rgba->w) / 2
                      : style.align == 2 ? image.width - rgba->w
                                         : 0;
        }
        const int copyW = std::min(rgba->w, image.width - offsetX);
        const int copyH = std::min(rgba->h, image.height);
        SDL_LockSurface(rgba.get());
        const auto* src = static_cast<const uint8_t*>(rgba->pixels);
        for (int y = 0; y < copyH; ++y) {
            std::memcpy(image.rgba.data() + (size_t(y) * image.width + offsetX) * 4,
                        src + size_t(rgba->pitch) * y, size_t(copyW) * 4);
        }
        SDL_UnlockSurface(rgba.get());
        return image;
    }

    // SDL_ttf sizes a one-line picture as it lays the line out, without drawing it.
    std::vector<int> prefixWidths(const std::string& line, const TextStyle& style) override {
        TTF_Font* font = fontFor(style.fontName == "bold", style.size);
        std::vector<int> widths(line.size(), 0);
        std::string prefix;
        prefix.reserve(line.size());
        for (size_t i = 0; i < line.size(); ++i) {
            prefix += line[i];
            int w = 0;
            int h = 0;
            if (continuesCharacter(line, i + 1) || font == nullptr ||
                ttf_->sizeUtf8(font, prefix.c_str(), &w, &h) != 0) {
                w = i > 0 ? widths[i - 1] : 0;
            }
            widths[i] = w;
        }
        return widths;
    }

  private:
    // Loads and starts SDL_ttf at the first text; one line when it cannot.
    bool start() {
        if (!tried_) {
            tried_ = true;
            std::string error;
            ttf_ = TtfLibrary::get(error);
            if (!ttf_) {
                logWarning("[text] no SDL_ttf (" + error + "); text stays empty");
            } else if (!(ready_ = ttf_->init() == 0)) {
                logWarning(std::string("[text] SDL_ttf cannot start: ") + TTF_GetError());
            }
        }
        return ready_;
    }

    TTF_Font* fontFor(bool bold, float size) {
        if (!start()) {
            return nullptr;
        }
        const int points = std::max(1, int(std::lround(size)));
        auto key = std::make_pair(bold, points);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) {
            return it->second.get();
        }
        FontPtr font = openFont(bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf", points);
        TTF_Font* raw = font.get();
        fonts_.emplace(key, std::move(font));  // a failure is remembered too
        return raw;
    }

    // The content folder's face, else the system's DejaVu face; one line when the
    // content's face is not usable (and one more when neither is).
    FontPtr openFont(const char* file, int points) {
        std::string reasons;
        for (const std::string& dir : {fontDir_, std::string(kSystemFontDir)}) {
            if (dir.empty()) {
                continue;
            }
            const std::string path = dir + "/" + file;
            std::string error;
            if (const std::vector<uint8_t>* bytes = fontBytes(path, error)) {
                SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), int(bytes->size()));
                FontPtr font(rw ? ttf_->openFontRw(rw, 1, points) : nullptr, {ttf_->closeFont});
                if (font) {
                    if (!reasons.empty() && warned_.insert(file).second) {
                        logWarning("[text] font " + reasons + "; using " + path);
                    }
                    return font;
                }
                error = TTF_GetError();
            }
            reasons += (reasons.empty() ? "" : ", ") + path + " unusable (" + error + ")";
        }
        if (warned_.insert(file).second) {
            logWarning("[text] no usable font: " + reasons + "; text stays empty");
        }
        return nullptr;
    }

    // A font file's bytes, read once (bounded, never a FIFO) and kept while its fonts
    // are open; null when it cannot be read.
    const std::vector<uint8_t>* fontBytes(const std::string& path, std::string& error) {
        auto it = fontFiles_.find(path);
        if (it == fontFiles_.end()) {
            std::string why;
            auto bytes = readInputFile(path, limits::kFontBytes, why);
            it = fontFiles_.emplace(path, std::make_pair(std::move(bytes), why)).first;
        }
        error = it->second.second;
        return it->second.first ? &*it->second.first : nullptr;
    }

    std::string fontDir_;
    const TtfLibrary* ttf_ = nullptr;
    bool tried_ = false;
    bool ready_ = false;
    std::set<std::string> warned_;
    // Declared before the fonts, so that they close before their bytes go.
    std::map<std::string, std::pair<std::optional<std::vector<uint8_t>>, std::string>> fontFiles_;
    std::map<std::pair<bool, int>, FontPtr> fonts_;
};

}  // namespace

std::unique_ptr<TextRasterizer> makeTtfTextRasterizer(std::string fontDir) {
    return std::make_unique<TtfTextRasterizer>(std::move(fontDir));
}

void preloadTextLibrary() {
    std::string error;
    TtfLibrary::get(error);  // what fails is said by the first text
}

}  // namespace mx
