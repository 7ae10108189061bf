// NodeJson: a node of the scene graph described for the automation driver, with
// positions in view coordinates (origin top left).
#pragma once

#include <string>
#include <vector>

#include "hosts/desktop/Json.h"

namespace mx {
class Node;
}

namespace molarix {

// With `children`, the whole subtree.
json::Value describeNode(const mx::Node* node, bool children);

// Every node under `root` (itself included), in tree order, whose current picture
// (a sprite's; a button's normal picture) is `texture`, or, when `texture` is empty,
// whose label text is `text`.
std::vector<const mx::Node*> findNodes(const mx::Node* root, const std::string& texture,
                                       const std::string& text);

}  // namespace molarix
