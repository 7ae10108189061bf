#include "engine/core/Label.h"

#include <cmath>

#include "engine/core/Backend.h"
#include "engine/core/Director.h"
#include "engine/core/RenderList.h"

namespace mx {

namespace {

// A box's picture keeps only its rows down to the last one with ink: the rest is
// transparent and the picture hangs from the top of the box, so nothing drawn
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

std::shared_ptr<Label> Label::create(const std::string& text, const std::string& fontName,
                                     float fontSize, Size box, TextAlign align) {
    auto label = make<Label>();
    label->text_ = text;
    label->fontName_ = fontName;
    label->fontSize_ = fontSize;
    label->box_ = box;
    label->align_ = align;
    label->relayout();
    return label;
}

Label::Label() {
    setAnchorPoint({0.5f, 0.5f});
}

void Label::setString(const std::string& text) {
    if (text == text_ && (texture_ || text.empty())) {
        return;
    }
    text_ = text;
    relayout();
}

// Rasterises the text once per change; drawing reuses the picture.
void Label::relayout() {
    bool hasBox = box_.width > 0 && box_.height > 0;
    texture_.reset();
    if (!text_.empty()) {
        TextStyle style;
        style.fontName = fontName_;
        style.size = fontSize_;
        style.box = hasBox ? box_ : Size();
        style.align = static_cast<int>(align_);
        Image image = Director::get().text().render(text_, style);
        if (hasBox && image.hasPixels()) {
            dropEmptyRowsBelow(image);
        }
        if (!image.empty()) {
            auto tex = std::make_shared<Texture>();
            tex->id = Texture::nextId();
            tex->name = "label:" + text_;
            tex->image = std::move(image);
            texture_ = std::move(tex);
        }
    }
    if (hasBox) {
        setContentSize(box_);
    } else if (texture_) {
        setContentSize(
            Size(static_cast<float>(texture_->width()), static_cast<float>(texture_->height())));
    } else {
        setContentSize(Size());
    }
}

void Label::draw(RenderList& out, const AffineTransform& world, float opacity) const {
    if (!texture_ || opacity <= 0) {
        return;
    }
    Size img(static_cast<float>(texture_->width()), static_cast<float>(texture_->height()));
    // The picture hangs from the top of the label's box.
    AffineTransform at = world;
    float dy = getContentSize().height - img.height;
    at.tx += at.c * dy;
    at.ty += at.d * dy;
    Color3B c = getColor();
    out.addRect(texture_, at, img,
                Color4B{c.r, c.g, c.b, static_cast<uint8_t>(std::lround(opacity * 255.0f))});
}

}  // namespace mx
