/*
 * Decodes PNG pictures from a content folder and relates their pixels to the place a sprite takes
 * on the screen. The two functions that take a node read its picture's file name through
 * mx::Sprite, decode that file anew on each call, and scale between picture pixels and the node's
 * screen box separately on each axis. Nothing is cached or shared between calls.
 */
#include "tests/game/ContentPictures.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Sprite.h"
#include "harness/Playthrough.h"

namespace molarix {

std::optional<mx::Image> decodeContent(const std::string& dir, const std::string& file) {
    std::ifstream in(dir + "/" + file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    std::string error;
    return mx::makePngCodec()->decode(bytes, {}, error);
}

int alphaAt(const mx::Image& image, float x, float y) {
    int px = std::clamp(int(x), 0, image.width - 1);
    // Row 0 is the top, so in a picture 10 high y = 0 reads row 9; points outside read the nearest
    // edge pixel.
    int py = std::clamp(image.height - 1 - int(y), 0, image.height - 1);
    return image.rgba[(size_t(py) * image.width + px) * 4 + 3];
}

mx::Rect alphaBox(const mx::Image& image, int above) {
    int x0 = image.width, x1 = -1, y0 = image.height, y1 = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.rgba[(size_t(y) * image.width + x) * 4 + 3] > above) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    // x1 keeps its starting -1 only when no pixel passed.
    if (x1 < 0) {
        return {};
    }
    // Both ends are inclusive, hence the + 1: columns 3 to 5 are 3 wide.
    return {float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)};
}

mx::Rect drawnScreenBox(const mx::Node* sprite, const std::string& contentDir) {
    const mx::Rect box = play::screenBox(sprite);
    const auto* s = dynamic_cast<const mx::Sprite*>(sprite);
    std::optional<mx::Image> image =
        s ? decodeContent(contentDir, s->getTextureFile()) : std::nullopt;
    if (!image || image->width == 0 || image->height == 0) {
        return box;
    }
    const mx::Rect drawn = alphaBox(*image, 128);
    if (drawn.size.width == 0) {
        return {box.midX(), box.midY(), 0.0f, 0.0f};
    }
    // Rows count from the top in the picture and from the bottom on the screen.
    const float sx = box.size.width / image->width;
    const float sy = box.size.height / image->height;
    // With 100 rows of which 10 to 29 are drawn, maxY is 30, so the drawn part starts 70 rows
    // above the box's bottom edge.
    return {box.minX() + drawn.minX() * sx, box.minY() + (image->height - drawn.maxY()) * sy,
            drawn.size.width * sx, drawn.size.height * sy};
}

int outlinedPixelsUnder(const mx::Node* sprite, const std::string& contentDir,
                        const mx::Rect& over) {
    const auto* s = dynamic_cast<const mx::Sprite*>(sprite);
    std::optional<mx::Image> image =
        s ? decodeContent(contentDir, s->getTextureFile()) : std::nullopt;
    if (!image || image->width == 0 || image->height == 0) {
        // Differs from 0, so a check for no outlined pixels cannot pass on an unread picture.
        return -1;
    }
    // The box on the picture, rows counted from its top.
    const mx::Rect box = play::screenBox(sprite);
    const float sx = image->width / box.size.width;
    const float sy = image->height / box.size.height;
    // Clamped to the picture; where the boxes don't overlap the range is empty and the count stays
    // 0.
    const int x0 = std::max(0, int((over.minX() - box.minX()) * sx));
    const int x1 = std::min(image->width, int((over.maxX() - box.minX()) * sx));
    const int y0 = std::max(0, int((box.maxY() - over.maxY()) * sy));
    const int y1 = std::min(image->height, int((box.maxY() - over.minY()) * sy));
    int outlined = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &image->rgba[(size_t(y) * image->width + x) * 4];
            // Dark means the channels average below 90, so 200, 30, 30 (sum 260) counts too.
            outlined += p[3] > 128 && p[0] + p[1] + p[2] < 3 * 90;
        }
    }
    return outlined;
}

}  // namespace molarix
