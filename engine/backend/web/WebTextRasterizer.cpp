/*
 * Turns UTF-8 text into pictures of white glyphs whose coverage is the alpha, and measures text
 * with the same advances. Drawing and measuring both get their face from faceFor, which loads a
 * font file at first need and remembers a failure. For a picture, the text is split into lines of
 * code points, the size comes from the box or from the lines, and the glyphs are then drawn line
 * by line. Measuring, wrapping and drawing share one whole-pixel advance per character, so their
 * widths agree.
 */
#include "engine/backend/web/WebTextRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace mx {
namespace {

// The font info points into `bytes`, so once the face is ready the bytes must neither change nor
// move. A copied Face would still point into the bytes of the original.
struct Face {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    bool ready = false;
};

// Decodes one UTF-8 code point at `i`, advancing it; a broken byte reads as '?'.
int nextCodePoint(const std::string& s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) {
        return c;
    }
    // The lead byte tells how many bytes follow. A stray continuation byte gives -1, and a
    // sequence cut off by the end of the string uses up its lead byte alone.
    int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
    if (extra < 0 || i + size_t(extra) > s.size()) {
        return '?';
    }
    // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. The bytes c3 a9
    // give 3, then 3 * 64 + 0x29 = 233.
    int cp = c & (0x3f >> extra);
    for (int k = 0; k < extra; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
    }
    return cp;
}

class WebTextRasterizer final : public TextRasterizer {
  public:
    explicit WebTextRasterizer(std::string fontDir) : fontDir_(std::move(fontDir)) {}

    // A box side of zero or less means that side is fitted to the text, and without a box width no
    // line is wrapped. With no usable face or no text the picture is transparent and has the box's
    // size, which may be 0 by 0.
    Image render(const std::string& text, const TextStyle& style) override {
        const int boxW = style.box.width > 0 ? int(std::lround(style.box.width)) : 0;
        const int boxH = style.box.height > 0 ? int(std::lround(style.box.height)) : 0;
        Face* face = faceFor(style.fontName == "bold");
        if (face == nullptr || text.empty()) {
            return Image::transparent(boxW, boxH);
        }
        const float scale = scaleFor(*face, style.size);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
        // stb_truetype gives the descent as a negative number, so subtracting it adds the part
        // below the baseline.
        const int lineSkip = int(std::ceil((ascent - descent + gap) * scale));
        const std::vector<std::vector<int>> lines = wrap(*face, text, scale, boxW);
        int widest = 0;
        for (const auto& line : lines) {
            widest = std::max(widest, width(*face, line, scale));
        }
        Image image = Image::transparent(boxW > 0 ? boxW : widest,
                                         boxH > 0 ? boxH : lineSkip * int(lines.size()));
        for (size_t n = 0; n < lines.size(); ++n) {
            const int w = width(*face, lines[n], scale);
            // 1 centres and 2 aligns right; other values align left. A line wider than the picture
            // gets a negative x here: 130 pixels centred in 100 start at -15, and drawLine cuts
            // both ends.
            const int x = style.align == 1   ? (image.width - w) / 2
                          : style.align == 2 ? image.width - w
                                             : 0;
            drawLine(*face, lines[n], scale, x, int(n) * lineSkip + int(std::ceil(ascent * scale)),
                     image);
        }
        return image;
    }

    // A one-line picture is as wide as its characters' advances.
    std::vector<int> prefixWidths(const std::string& line, const TextStyle& style) override {
        // One entry per byte, not per character: a character's last byte holds the width up to and
        // including it, its earlier bytes the width before it. For a one-byte character of 7
        // pixels and a two-byte one of 8 the result is 7, 7, 15. Without a face all entries stay
        // 0.
        std::vector<int> widths(line.size(), 0);
        Face* face = faceFor(style.fontName == "bold");
        if (face == nullptr) {
            return widths;
        }
        const float scale = scaleFor(*face, style.size);
        int w = 0;
        for (size_t i = 0; i < line.size();) {
            const size_t from = i;
            w += advance(*face, nextCodePoint(line, i), scale);
            for (size_t k = from; k < i && k < line.size(); ++k) {
                widths[k] = k + 1 == i ? w : (k > 0 ? widths[k - 1] : 0);
            }
        }
        return widths;
    }

  private:
    Face* faceFor(bool bold) {
        Face& face = bold ? bold_ : regular_;
        // Empty bytes mean that loading was not tried yet. The returned pointer is to a member, so
        // it lasts as long as the rasterizer.
        if (!face.ready && face.bytes.empty()) {
            const std::string path = fontDir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
            // Read whole at once: a byte at a time costs milliseconds in the browser's
            // file system, in the frame of the first text.
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            // The file was opened at its end, so the read position is its size.
            const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
            face.bytes.resize(size > 0 ? size_t(size) : 0);
            if (!in.seekg(0).read(reinterpret_cast<char*>(face.bytes.data()), size)) {
                face.bytes.clear();
            }
            face.ready = !face.bytes.empty() &&
                         stbtt_InitFont(&face.info, face.bytes.data(),
                                        stbtt_GetFontOffsetForIndex(face.bytes.data(), 0)) != 0;
            if (!face.ready) {
                std::fprintf(stderr, "[text] no usable font %s: text stays empty\n", path.c_str());
                face.bytes.assign(1, 0);  // remembered, not retried
            }
        }
        return face.ready ? &face : nullptr;
    }

    // A whole number of pixels to the em, and the baseline a whole pixel below the
    // face's ascent rounded up, as the desktop's font engine lays text out: the same
    // label stands in the same place on both.
    static float scaleFor(const Face& face, float size) {
        // A size that rounds to 0 is raised to 1 pixel, which keeps the scale above zero.
        return stbtt_ScaleForMappingEmToPixels(&face.info, std::max(1.0f, std::round(size)));
    }

    // Rounded per character, without kerning, so the pen stays on whole pixels and sums of
    // advances match what is drawn.
    static int advance(const Face& face, int cp, float scale) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&face.info, cp, &adv, &lsb);
        return int(std::lround(adv * scale));
    }

    static int width(const Face& face, const std::vector<int>& line, float scale) {
        int w = 0;
        for (int cp : line) {
            w += advance(face, cp, scale);
        }
        return w;
    }

    // Lines broken at '\n' and, with a box, at the last space that keeps a line inside it.
    static std::vector<std::vector<int>> wrap(const Face& face, const std::string& text,
                                              float scale, int boxW) {
        std::vector<std::vector<int>> lines(1);
        int lineWidth = 0;
        // An index into the current line, not into the text; it is reset whenever a new line
        // begins.
        size_t lastSpace = std::string::npos;
        for (size_t i = 0; i < text.size();) {
            const int cp = nextCodePoint(text, i);
            if (cp == '\n') {
                lines.emplace_back();
                lineWidth = 0;
                lastSpace = std::string::npos;
                continue;
            }
            auto& line = lines.back();
            const int adv = advance(face, cp, scale);
            // With a 50 pixel box and 10 pixel characters, "ab cde" overflows at 'e': "ab" stays,
            // "cd" moves down and 'e' joins it, while the space is dropped. A space never causes a
            // break itself, and a word with no space before it runs on past the box.
            if (boxW > 0 && lineWidth + adv > boxW && cp != ' ' && lastSpace != std::string::npos) {
                std::vector<int> rest(line.begin() + long(lastSpace) + 1, line.end());
                line.resize(lastSpace);
                // This may move the lines in memory and leave `line` dangling, so the code below
                // goes through lines.back().
                lines.push_back(std::move(rest));
                lineWidth = width(face, lines.back(), scale);
                lastSpace = std::string::npos;
            }
            if (cp == ' ') {
                lastSpace = lines.back().size();
            }
            lines.back().push_back(cp);
            lineWidth += adv;
        }
        return lines;
    }

    static void drawLine(const Face& face, const std::vector<int>& line, float scale, int x,
                         int baseline, Image& image) {
        for (int cp : line) {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // The box is relative to the pen and the baseline, with y downwards, so y0 is negative
            // for the part above the baseline. A space has an empty box and just moves the pen.
            stbtt_GetCodepointBitmapBox(&face.info, cp, scale, scale, &x0, &y0, &x1, &y1);
            const int gw = x1 - x0, gh = y1 - y0;
            if (gw > 0 && gh > 0) {
                std::vector<unsigned char> glyph(size_t(gw) * gh);
                stbtt_MakeCodepointBitmap(&face.info, glyph.data(), gw, gh, gw, scale, scale, cp);
                for (int gy = 0; gy < gh; ++gy) {
                    const int py = baseline + y0 + gy;
                    for (int gx = 0; gx < gw && py >= 0 && py < image.height; ++gx) {
                        const int px = x + x0 + gx;
                        if (px < 0 || px >= image.width) {
                            continue;
                        }
                        uint8_t* p = &image.rgba[(size_t(py) * image.width + px) * 4];
                        p[0] = p[1] = p[2] = 255;
                        // Neighbouring glyphs may overlap; the maximum keeps an empty corner of
                        // one from erasing the edge of another.
                        p[3] = std::max(p[3], glyph[size_t(gy) * gw + gx]);
                    }
                }
            }
            x += advance(face, cp, scale);
        }
    }

    std::string fontDir_;
    Face regular_, bold_;
};

}  // namespace

// Opens no font yet: a missing file shows at the first text drawn or measured.
std::unique_ptr<TextRasterizer> makeWebTextRasterizer(std::string fontDir) {
    return std::make_unique<WebTextRasterizer>(std::move(fontDir));
}

}  // namespace mx
