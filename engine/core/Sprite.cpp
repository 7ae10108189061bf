/*
 * Keeps a node's picture, file name and content size in step, and turns them into one textured
 * rectangle when the node is drawn. Both create functions go through a setTexture overload, so the
 * size is set before the sprite is handed out.
 */
#include "engine/core/Sprite.h"

#include <cmath>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/RenderList.h"

namespace mx {

std::shared_ptr<Sprite> Sprite::create(const std::string& file) {
    auto s = make<Sprite>();
    s->setTexture(file);
    return s;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(TexturePtr texture) {
    auto s = make<Sprite>();
    s->setTexture(std::move(texture));
    return s;
}

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

void Sprite::setTexture(const std::string& file) {
    texture_ = Director::get().textures().get(file);
    file_ = file;
    setContentSize(
        Size(static_cast<float>(texture_->width()), static_cast<float>(texture_->height())));
}

// A null texture is accepted: it empties the file name, sets the size to zero and makes draw() add
// nothing.
void Sprite::setTexture(TexturePtr texture) {
    texture_ = std::move(texture);
    file_ = texture_ ? texture_->name : std::string();
    setContentSize(texture_ ? Size(static_cast<float>(texture_->width()),
                                   static_cast<float>(texture_->height()))
                            : Size());
}

void Sprite::draw(RenderList& out, const AffineTransform& world, float opacity) const {
    if (!texture_ || opacity <= 0) {
        return;
    }
    Color3B c = getColor();
    // Opacity becomes the alpha byte, rounded to nearest: 0.5 gives 127.5, stored as 128.
    Color4B tint{c.r, c.g, c.b, static_cast<uint8_t>(std::lround(opacity * 255.0f))};
    out.addRect(texture_, world, getContentSize(), tint, blend_);
    // Mirrors the picture by swapping the texture coordinates of the quad just added, so this has
    // to follow addRect directly.
    if (flippedX_) {
        std::swap(out.quads.back().u0, out.quads.back().u1);
    }
}

}  // namespace mx
