// Sprite: a node that draws a picture from the content folder. Anchored at its
// centre. Swapping the picture keeps position and anchor and takes the new size.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/RenderList.h"
#include "engine/core/Texture.h"

namespace mx {

class Sprite : public Node {
  public:
    // A sprite showing `file` (through the texture cache; a missing file gives a
    // visible placeholder and one log line).
    static std::shared_ptr<Sprite> create(const std::string& file);
    static std::shared_ptr<Sprite> createWithTexture(TexturePtr texture);
    Sprite();

    const char* kind() const override { return "Sprite"; }

    void setTexture(const std::string& file);
    void setTexture(TexturePtr texture);
    const TexturePtr& getTexture() const { return texture_; }
    // The file name of the current picture.
    const std::string& getTextureFile() const { return file_; }
    void setFlippedX(bool f) { flippedX_ = f; }
    void setBlendMode(BlendMode b) { blend_ = b; }

  protected:
    void draw(RenderList& out, const AffineTransform& world, float opacity) const override;

  private:
    TexturePtr texture_;
    std::string file_;
    bool flippedX_ = false;
    BlendMode blend_ = BlendMode::Alpha;
};

}  // namespace mx
