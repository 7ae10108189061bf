// NodeJson: a node of the scene graph described for the automation driver, with
// positions in view coordinates (origin top left).
#pragma once

#include "hosts/desktop/Json.h"

namespace mx {
class Node;
}

namespace molarix {

// With `children`, the whole subtree.
json::Value describeNode(const mx::Node* node, bool children);

}  // namespace molarix
