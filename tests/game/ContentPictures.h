// The built pictures as the tests read them: decoded from the content folder, and the
// part of a placed sprite that is really drawn.
#pragma once

#include <optional>
#include <string>

#include "engine/backend/codecs/Codecs.h"
#include "engine/core/Geometry.h"

namespace mx {
class Node;
}

namespace molarix {

// The picture `file` of the content folder `dir`, decoded; none when it cannot be read.
std::optional<mx::Image> decodeContent(const std::string& dir, const std::string& file);

// Alpha at (x, y) counted from the picture's lower-left corner, as the layout counts.
int alphaAt(const mx::Image& image, float x, float y);

// The box of the pixels whose alpha is over `above`, in the picture's pixels (origin
// top left); zero wide when there are none.
mx::Rect alphaBox(const mx::Image& image, int above);

// The screen box of the pixels of an unrotated sprite's picture that are drawn (alpha
// over half); its whole box when its picture cannot be read.
mx::Rect drawnScreenBox(const mx::Node* sprite, const std::string& contentDir);

// How many pixels of an unrotated sprite's picture under the screen box `over` are
// drawn in the dark outline colour: art that a button standing there would cut in
// half. -1 when the picture cannot be read.
int outlinedPixelsUnder(const mx::Node* sprite, const std::string& contentDir,
                        const mx::Rect& over);

}  // namespace molarix
