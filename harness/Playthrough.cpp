/*
 * Finds nodes of the running scene by their picture files and turns positions in it into touches.
 * The searches all go through one walk of the tree, and every touch leaves through touchAt(),
 * which converts it to view coordinates for the host's entry points. Finger ties the two together:
 * grab() puts the touch down, moveTo() leads the tool, learnFollow() records its offset from the
 * touch, aim() uses that offset, and lift() ends the touch. That order matters, because aim() is
 * only right after the offset was learnt.
 */
#include "harness/Playthrough.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Layer.h"
#include "engine/core/Menu.h"
#include "engine/core/Sprite.h"
#include "game/layout/helping.h"
#include "game/shell/NativeHost.h"

namespace molarix::play {
namespace {

constexpr int kHighestPatient = 4;

// Parents are visited before their children, and siblings in list order. The visitor must not add
// or remove children, since the loop is iterating over that list.
void walk(mx::Node* node, const std::function<void(mx::Node*)>& visit) {
    visit(node);
    for (const auto& child : node->getChildren()) {
        walk(child.get(), visit);
    }
}

std::string pictureOf(const mx::Node* node) {
    // A direct child of a menu item reports no picture, so a button is found once, as the item
    // itself, and not a second time through its sprite.
    if (dynamic_cast<const mx::MenuItem*>(node->getParent())) {
        return {};
    }
    if (auto* sprite = dynamic_cast<const mx::Sprite*>(node)) {
        return sprite->getTextureFile();
    }
    if (auto* item = dynamic_cast<const mx::MenuItem*>(node)) {
        return item->normalFile();
    }
    return {};
}

// The first sprite child of `node` whose picture file passes `matches`.
mx::Node* firstSpriteChild(const mx::Node* node,
                           const std::function<bool(const std::string&)>& matches) {
    for (const auto& child : node->getChildren()) {
        auto* sprite = dynamic_cast<mx::Sprite*>(child.get());
        if (sprite && matches(sprite->getTextureFile())) {
            return sprite;
        }
    }
    return nullptr;
}

}  // namespace

void touchAt(mx::TouchPhase phase, mx::Vec2 screenPoint, int id) {
    const mx::Vec2 view = mx::Director::get().convertToView(screenPoint);
    const int ids[1] = {id};
    switch (phase) {
        case mx::TouchPhase::Began:
            molarix_touches_began(1, ids, &view.x, &view.y);
            break;
        case mx::TouchPhase::Moved:
            molarix_touches_moved(1, ids, &view.x, &view.y);
            break;
        case mx::TouchPhase::Ended:
            molarix_touches_ended(1, ids, &view.x, &view.y);
            break;
    }
}

void forEachNode(const std::function<void(mx::Node*)>& visit) {
    if (mx::Scene* scene = mx::Director::get().getRunningScene()) {
        walk(scene, visit);
    }
}

std::vector<mx::Node*> findShowing(const std::string& file) {
    std::vector<mx::Node*> out;
    forEachNode([&](mx::Node* n) {
        if (pictureOf(n) == file) {
            out.push_back(n);
        }
    });
    return out;
}

mx::Node* onlyShowing(const std::string& file) {
    std::vector<mx::Node*> nodes = findShowing(file);
    // Two matches are treated like none, so a caller never acts on an arbitrary one of them.
    return nodes.size() == 1 ? nodes.front() : nullptr;
}

mx::Node* childShowing(const mx::Node* node, const std::string& file) {
    return firstSpriteChild(node, [&](const std::string& f) { return f == file; });
}

mx::Node* childShowingPrefix(const mx::Node* node, const std::string& prefix) {
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    return firstSpriteChild(node, [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
}

mx::Node* tipOf(const mx::Node* tool) {
    return childShowing(tool, "black_container.png");
}

bool screenTakesTouches() {
    mx::Scene* scene = mx::Director::get().getRunningScene();
    if (!scene || scene->getChildren().empty()) {
        return false;
    }
    auto* layer = dynamic_cast<mx::Layer*>(scene->getChildren().front().get());
    return layer && layer->isTouchEnabled();
}

bool shownAndStill(const std::vector<const mx::Node*>& nodes) {
    // A null entry makes the whole list not ready, while an empty list passes.
    for (const mx::Node* node : nodes) {
        if (!node || !node->isShown() || node->getNumberOfRunningActions() > 0) {
            return false;
        }
    }
    return true;
}

std::optional<mx::Vec2> grabPoint(const mx::Node* tool,
                                  const std::vector<const mx::Node*>& others) {
    const mx::Size win = mx::Director::get().getWinSize();
    const mx::Rect box = tool->getBoundingBox();
    const mx::Vec2 centre{box.midX(), box.midY()};
    // The grid leaves out the edges of the box. For a box from x = 100 with width 240, i runs from
    // 1 to 23 and gives x = 110 to 330 in steps of 10, with i = 12 on the centre.
    constexpr int kSteps = 24;
    std::optional<mx::Vec2> best;
    float bestDistance = 0;
    for (int i = 1; i < kSteps; ++i) {
        for (int j = 1; j < kSteps; ++j) {
            mx::Vec2 p{box.minX() + box.size.width * float(i) / kSteps,
                       box.minY() + box.size.height * float(j) / kSteps};
            // Points less than one unit from the window's edge are skipped, so a tool partly
            // outside is grabbed by its visible part.
            if (p.x < 1 || p.y < 1 || p.x > win.width - 1 || p.y > win.height - 1) {
                continue;
            }
            bool onOther = false;
            for (const mx::Node* other : others) {
                onOther = onOther ||
                          (other && other->isShown() && other->getBoundingBox().containsPoint(p));
            }
            float d = std::hypot(p.x - centre.x, p.y - centre.y);
            // The strict comparison keeps the first of several equally near points, so the same
            // layout gives the same grab point.
            if (!onOther && (!best || d < bestDistance)) {
                best = p;
                bestDistance = d;
            }
        }
    }
    return best;
}

mx::Vec2 rectangleACentre(const mx::Node* parent, const mx::Node* child) {
    mx::Rect r = helping::rectangleA(parent, child);
    return {r.midX(), r.midY()};
}

mx::Vec2 boxCentre(const mx::Node* node) {
    mx::Rect r = node->getBoundingBox();
    return {r.midX(), r.midY()};
}

mx::Rect screenBox(const mx::Node* node) {
    const mx::Size s = node->getContentSize();
    // All four corners are converted because a rotated or flipped parent can turn any of them into
    // the leftmost or lowest one.
    const mx::Vec2 corners[] = {
        node->convertToWorldSpace({0, 0}), node->convertToWorldSpace({s.width, 0}),
        node->convertToWorldSpace({0, s.height}), node->convertToWorldSpace({s.width, s.height})};
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const mx::Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

mx::Vec2 calibrationPoint() {
    const mx::Size win = mx::Director::get().getWinSize();
    return {0.05f * win.width, 0.05f * win.height};
}

mx::Vec2 scrub(mx::Vec2 at, int i) {
    // Even moves land half a unit to the left and odd ones half a unit to the right: over x = 200
    // they go 199.5, 200.5, 199.5. Successive touches thus differ while staying on the target.
    return {at.x + ((i % 2) ? 0.5f : -0.5f), at.y};
}

Nodes allBut(const Nodes& nodes, const mx::Node* one) {
    Nodes out;
    for (const mx::Node* node : nodes) {
        if (node != one) {
            out.push_back(node);
        }
    }
    return out;
}

Portrait findPortrait() {
    Portrait p;
    // The search stops at the first number shown by exactly one node. Without a character the
    // mouth stays null too, as it is looked up among the character's children.
    for (int n = 1; n <= kHighestPatient && !p.character; ++n) {
        p.character = onlyShowing("character-" + std::to_string(n) + ".png");
    }
    if (p.character) {
        p.mouth = childShowingPrefix(p.character, "mouth-");
    }
    return p;
}

// A null tool is allowed, which lets a Finger be default-built and assigned later; it must not be
// grabbed with in that state.
Finger::Finger(mx::Node* tool, mx::Node* tip)
    : tool_(tool),
      tip_(tip    ? tip
           : tool ? tipOf(tool)
                  : nullptr) {
}

bool Finger::grab(const std::vector<const mx::Node*>& others) {
    std::optional<mx::Vec2> at = grabPoint(tool_, others);
    // The fallback keeps last_ valid, so later moves and the lift work the same whether or not a
    // free spot was found.
    last_ = at ? *at : boxCentre(tool_);
    touchAt(mx::TouchPhase::Began, last_);
    return at.has_value();
}

void Finger::moveTo(mx::Vec2 point) {
    last_ = point;
    touchAt(mx::TouchPhase::Moved, point);
}

void Finger::learnFollow() {
    follow_ = tool_->getPosition() - last_;
}

mx::Vec2 Finger::aim(mx::Vec2 target) const {
    // Where the tip's rectangle sits relative to the tool does not change as it moves.
    // An item without a tip (a clip, a wire) is aimed by the middle of its box.
    mx::Vec2 tipCentre = tip_ ? rectangleACentre(tool_, tip_) : boxCentre(tool_);
    mx::Vec2 fromTool = tipCentre - tool_->getPosition();
    // Say the tool stands at (110, 60) with the touch at (100, 50), so follow_ is (10, 10), and
    // the tip's centre is at (130, 90), so fromTool is (20, 30). For a target of (400, 300) the
    // touch goes to (370, 260): the tool follows to (380, 270) and its tip lands on the target.
    return target - fromTool - follow_;
}

void Finger::lift() {
    // The touch ends at the last point sent, so letting go does not shift the tool off its target.
    touchAt(mx::TouchPhase::Ended, last_);
}

}  // namespace molarix::play
