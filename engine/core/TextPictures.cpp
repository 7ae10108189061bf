#include "engine/core/TextPictures.h"

#include <algorithm>

namespace mx {
namespace {

// Keeps only the rows down to the last one with ink (at least one row): the rest is
// transparent and the picture hangs from the top of its box, so nothing drawn
// changes, while a tall box of a few lines costs a fraction of its size to upload
// and to keep.
void dropEmptyRowsBelow(Image& image) {
    const size_t rowBytes = size_t(image.width) * 4;
    int rows = image.height;
    for (; rows > 1; --rows) {
        const uint8_t* row = image.rgba.data() + size_t(rows - 1) * rowBytes;
        bool ink = false;
        for (size_t x = 3; x < rowBytes && !ink; x += 4) {
            ink = row[x] != 0;
        }
        if (ink) {
            break;
        }
    }
    if (rows < image.height) {
        image.height = rows;
        image.rgba.resize(size_t(rows) * rowBytes);
        image.rgba.shrink_to_fit();
    }
}

}  // namespace

TexturePtr TextPictures::picture(const std::string& text, const TextStyle& style) {
    if (text.empty()) {
        return nullptr;
    }
    Key key{text, style.fontName, style.size, style.box.width, style.box.height, style.align};
    auto found = shown_.find(key);
    if (found != shown_.end()) {
        if (TexturePtr shared = found->second.lock()) {
            return shared;
        }
    }
    const bool boxed = style.box.width > 0 && style.box.height > 0;
    TextStyle asTall = style;
    if (boxed) {
        asTall.box.height = 0;  // the rows below the text would be dropped anyway
    }
    Image image = render(text, asTall);
    if (boxed && image.hasPixels()) {
        const int boxRows = std::max(1, int(style.box.height + 0.5f));
        if (image.height > boxRows) {
            image.height = boxRows;
            image.rgba.resize(size_t(image.width) * boxRows * 4);
        }
        dropEmptyRowsBelow(image);
    }
    if (image.empty()) {
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    texture->id = Texture::nextId();
    texture->name = "label:" + text;
    texture->image = std::move(image);
    // Forget the pictures nobody shows any more before remembering this one.
    for (auto it = shown_.begin(); it != shown_.end();) {
        it = it->second.expired() ? shown_.erase(it) : std::next(it);
    }
    shown_[std::move(key)] = texture;
    return texture;
}

Image TextPictures::render(const std::string& text, const TextStyle& style) {
    ++rasterised_;
    return raster_.render(text, style);
}

}  // namespace mx
