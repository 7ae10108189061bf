// TextPictures: the game's way to the text rasteriser. A text's picture is made once
// and shared while anything shows it: the same text in the same style gives the same
// picture (and the renderer's copy of it), so a label that shows a text laid out
// before costs nothing. It also counts what it rasterises.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Texture.h"

namespace mx {

class TextPictures {
  public:
    explicit TextPictures(TextRasterizer& raster) : raster_(raster) {}

    // White text on transparent. With a box the picture is as wide as the box and
    // stops below its last row of ink, since it hangs from the top of the box. Null
    // when there is nothing to draw.
    TexturePtr picture(const std::string& text, const TextStyle& style);
    // A picture of its own, as the rasteriser makes it.
    Image render(const std::string& text, const TextStyle& style);
    // See TextRasterizer::prefixWidths.
    std::vector<int> prefixWidths(const std::string& line, const TextStyle& style) {
        return raster_.prefixWidths(line, style);
    }
    // Pictures rasterised so far (a shared one once).
    uint64_t rasterised() const { return rasterised_; }

  private:
    using Key = std::tuple<std::string, std::string, float, float, float, int>;
    TextRasterizer& raster_;
    std::map<Key, std::weak_ptr<const Texture>> shown_;
    uint64_t rasterised_ = 0;
};

}  // namespace mx
