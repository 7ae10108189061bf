// Label: a line or box of text drawn with the game's fonts. The font name "bold"
// picks the bold face; any other name (or the empty one) the default face.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Backend.h"
#include "engine/core/Node.h"
#include "engine/core/Texture.h"

namespace mx {

enum class TextAlign { Left, Center, Right };

class Label : public Node {
  public:
    // With an empty `box` the label is as large as its text; otherwise the text is
    // wrapped and aligned inside a box of that size, starting at its top. A boxed
    // label's size is its box, so its text is rasterised when it is next drawn: a
    // hidden label whose text changes costs nothing.
    static std::shared_ptr<Label> create(const std::string& text, const std::string& fontName,
                                         float fontSize, Size box = {},
                                         TextAlign align = TextAlign::Left);
    Label();
    const char* kind() const override { return "Label"; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    const std::string& getFontName() const { return fontName_; }
    float getFontSize() const { return fontSize_; }
    TextAlign getAlignment() const { return align_; }
    Size getBox() const { return box_; }
    // The style its text is rasterised in (with TextPictures, the label's own picture).
    TextStyle textStyle() const;

  protected:
    void draw(RenderList& out, const AffineTransform& world, float opacity) const override;

  private:
    bool hasBox() const { return box_.width > 0 && box_.height > 0; }
    void relayout();
    void rasterise() const;
    std::string text_;
    std::string fontName_;
    float fontSize_ = 12;
    Size box_;
    TextAlign align_ = TextAlign::Left;
    mutable TexturePtr texture_;
    mutable bool stale_ = false;  // texture_ is not yet of text_
};

}  // namespace mx
