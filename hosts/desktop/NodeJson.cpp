/*
 * Turns scene nodes into JSON objects and searches the tree for nodes by picture or label text.
 * Both jobs read a node's picture through the same helper, so the "texture" a description reports
 * can be passed to findNodes to find that node again. The scene's y axis points up, so the
 * description flips y with the window height. Nothing here changes a node, and the pointers
 * findNodes returns belong to the tree: they are good only while it holds those nodes.
 */
#include "hosts/desktop/NodeJson.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/Label.h"
#include "engine/core/Menu.h"
#include "engine/core/Sprite.h"

namespace molarix {
namespace {

// json_pack makes a new reference, which json_object_set_new takes over, so the callers free
// nothing.
json_t* numbers(double a, double b) {
    return json_pack("[ff]", a, b);
}

// A node counts as shown only if it and each of its ancestors are visible; one hidden ancestor is
// enough for false.
bool isShown(const mx::Node* node) {
    for (const mx::Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return true;
}

std::string pictureOf(const mx::Node* node) {
    if (auto* sprite = dynamic_cast<const mx::Sprite*>(node)) {
        return sprite->getTextureFile();
    }
    if (auto* item = dynamic_cast<const mx::MenuItem*>(node)) {
        return item->normalFile();
    }
    return {};
}

// The node's box on screen: the axis-aligned bounds of its transformed corners.
mx::Rect worldBox(const mx::Node* node) {
    mx::AffineTransform world = node->nodeToWorldTransform();
    mx::Size s = node->getContentSize();
    const mx::Vec2 corners[4] = {{0, 0}, {s.width, 0}, {s.width, s.height}, {0, s.height}};
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        mx::Vec2 p = world.apply(corners[i]);
        // The first corner sets all four bounds. Starting from the zeros above would stretch the
        // box of a node far from the origin back to it.
        minX = i == 0 ? p.x : std::min(minX, p.x);
        maxX = i == 0 ? p.x : std::max(maxX, p.x);
        minY = i == 0 ? p.y : std::min(minY, p.y);
        maxY = i == 0 ? p.y : std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

void collect(const mx::Node* node, const std::string& texture, const std::string& text,
             std::vector<const mx::Node*>& out) {
    auto* label = dynamic_cast<const mx::Label*>(node);
    // A given texture decides alone and `text` is ignored; labels are compared only when the
    // texture is empty.
    if (texture.empty() ? (label && label->getString() == text) : pictureOf(node) == texture) {
        out.push_back(node);
    }
    // Children are searched even below a match, and after their parent, which gives the tree
    // order.
    for (const auto& child : node->getChildren()) {
        collect(child.get(), texture, text, out);
    }
}

}  // namespace

std::vector<const mx::Node*> findNodes(const mx::Node* root, const std::string& texture,
                                       const std::string& text) {
    std::vector<const mx::Node*> out;
    if (root) {
        collect(root, texture, text, out);
    }
    return out;
}

json::Value describeNode(const mx::Node* node, bool children) {
    const mx::Director& director = mx::Director::get();
    const float height = director.getWinSize().height;
    json_t* out = json_object();
    json_object_set_new(out, "kind", json_string(node->kind()));
    json_object_set_new(out, "class", json::text(node->className()));
    json_object_set_new(out, "texture", json::text(pictureOf(node)));
    auto* label = dynamic_cast<const mx::Label*>(node);
    json_object_set_new(out, "text", json::text(label ? label->getString() : std::string()));
    json_object_set_new(out, "tag", json_integer(node->getTag()));
    json_object_set_new(out, "z", json_integer(node->getLocalZOrder()));
    json_object_set_new(out, "visible", json_boolean(node->isVisible()));
    json_object_set_new(out, "shown", json_boolean(isShown(node)));
    json_object_set_new(out, "opacity", json_integer(node->getOpacity()));

    mx::Rect box = worldBox(node);
    // The top edge in view coordinates comes from the box's maxY: on a surface 1024 high, a box
    // from y 100 to 150 starts at 874, and its center is at 899.
    json_object_set_new(out, "rect",
                        json_pack("[ffff]", double(box.minX()), double(height - box.maxY()),
                                  double(box.size.width), double(box.size.height)));
    json_object_set_new(out, "center", numbers(box.midX(), double(height) - double(box.midY())));
    // A position is relative to the parent, so the parent converts it; a root's position is used
    // as it is.
    mx::Vec2 at = node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                                    : node->getPosition();
    json_object_set_new(out, "at", numbers(at.x, double(height) - double(at.y)));
    json_object_set_new(out, "size",
                        numbers(node->getContentSize().width, node->getContentSize().height));
    json_object_set_new(out, "scale", numbers(node->getScaleX(), node->getScaleY()));
    json_object_set_new(out, "rotation", json_real(node->getRotation()));
    json_object_set_new(out, "actions",
                        json_integer(json_int_t(node->getNumberOfRunningActions())));
    if (children) {
        json_t* list = json_array();
        for (const auto& child : node->getChildren()) {
            // The array takes over the reference it is given, so release() has to hand the child's
            // value over instead of lending it.
            json_array_append_new(list, describeNode(child.get(), true).release());
        }
        json_object_set_new(out, "children", list);
    }
    return json::take(out);
}

}  // namespace molarix
