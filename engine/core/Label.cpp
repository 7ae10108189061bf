/*
 * Keeps a label's text, style and size in step with a picture made by the director's TextPictures.
 * Changing the text goes through relayout(), which drops the old picture; rasterise() fetches the
 * new one, at once for a label without a box and otherwise at the next visible draw.
 */
#include "engine/core/Label.h"

#include <cmath>

#include "engine/core/Backend.h"
#include "engine/core/Director.h"
#include "engine/core/RenderList.h"

namespace mx {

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
    // The same text is tried again only when an earlier attempt gave no picture.
    if (text == text_ && (texture_ || stale_ || text.empty())) {
        return;
    }
    text_ = text;
    relayout();
}

TextStyle Label::textStyle() const {
    TextStyle style;
    style.fontName = fontName_;
    style.size = fontSize_;
    // A box with just one positive side counts as no box.
    style.box = hasBox() ? box_ : Size();
    style.align = static_cast<int>(align_);
    return style;
}

void Label::relayout() {
    texture_.reset();
    stale_ = !text_.empty();
    if (hasBox()) {
        setContentSize(box_);
        return;
    }
    // Without a box the label is as large as its picture, so it is made now.
    rasterise();
    setContentSize(texture_ ? Size(static_cast<float>(texture_->width()),
                                   static_cast<float>(texture_->height()))
                            : Size());
}

void Label::rasterise() const {
    if (stale_) {
        texture_ = Director::get().textPictures().picture(text_, textStyle());
        // Cleared even when no picture came back, so a failure is not repeated at every draw.
        stale_ = false;
    }
}

void Label::draw(RenderList& out, const AffineTransform& world, float opacity) const {
    if (opacity <= 0) {
        return;
    }
    rasterise();
    if (!texture_) {
        return;
    }
    Size img(static_cast<float>(texture_->width()), static_cast<float>(texture_->height()));
    // The picture hangs from the top of the label's box.
    AffineTransform at = world;
    // With a box 100 high and a picture 30 high, the picture moves up 70 along the label's own y
    // axis, so it follows rotation and scale.
    float dy = getContentSize().height - img.height;
    at.tx += at.c * dy;
    at.ty += at.d * dy;
    Color3B c = getColor();
    out.addRect(texture_, at, img,
                Color4B{c.r, c.g, c.b, static_cast<uint8_t>(std::lround(opacity * 255.0f))});
}

}  // namespace mx
