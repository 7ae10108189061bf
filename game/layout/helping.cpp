/*
 * Answers hit tests by comparing upright rectangles, draws random numbers and starts the two
 * attention animations. A node is tested by its own bounding box, a child inside another node by
 * rectangleA. Random numbers come from the director's generator, by way of nextRandom. Both
 * animations leave a node alone while it runs an action, so repeated calls do not pile up.
 */
#include "game/layout/helping.h"

#include <cstdint>
#include <utility>

#include "engine/core/Action.h"
#include "engine/core/Director.h"

namespace molarix {

namespace {
constexpr const char* kMusicFile = "gameplay_music.mp3";
}

uint32_t helping::nextRandom() {
    return mx::Director::get().random().next();
}

bool helping::ifContainPoint(const mx::Node* sprite, mx::Vec2 point) const {
    return sprite->getBoundingBox().containsPoint(point);
}

// Just the position goes through the parent's conversion; the width and height are taken from the
// child's box as they are.
mx::Rect helping::rectangleA(const mx::Node* parent, const mx::Node* child) {
    mx::Vec2 corner = parent->convertToWorldSpace(child->getPosition());
    mx::Rect box = child->getBoundingBox();
    return {corner.x, corner.y, box.size.width, box.size.height};
}

bool helping::childCollision(const mx::Node* parent, const mx::Node* child,
                             const mx::Node* other) const {
    // The other node's box is used without conversion, so it must already be in screen coordinates
    // for the test to mean anything.
    return rectangleA(parent, child).intersectsRect(other->getBoundingBox());
}

bool helping::childToChildCollision(const mx::Node* parent1, const mx::Node* child1,
                                    const mx::Node* parent2, const mx::Node* child2) const {
    return rectangleA(parent1, child1).intersectsRect(rectangleA(parent2, child2));
}

bool helping::ifContainPointChild(const mx::Node* parent, const mx::Node* child,
                                  mx::Vec2 point) const {
    return rectangleA(parent, child).containsPoint(point);
}

bool helping::ifColllide(const mx::Node* sprite1, const mx::Node* sprite2) const {
    return sprite1->getBoundingBox().intersectsRect(sprite2->getBoundingBox());
}

int helping::randomIntegerBetween(int lo, int hi) {
    // Either order of the ends; the span is computed without overflow and a span of
    // the whole 32-bit range takes the number as it is.
    if (hi < lo) {
        std::swap(lo, hi);
    }
    // For -2 and 3 the span is 6, and a draw of 17 gives 17 % 6 = 5, hence 3. The full int range
    // gives 2^32, which wraps to 0 and must not reach the modulo.
    uint32_t span = uint32_t(int64_t(hi) - int64_t(lo) + 1);
    uint32_t r = nextRandom();
    return int(int64_t(lo) + int64_t(span == 0 ? r : r % span));
}

int helping::randomInt(int lo, int hi) const {
    return randomIntegerBetween(lo, hi);
}

void helping::createJellyAnimationOnce(mx::Node* node) const {
    // The scale read below has to be the resting one. Read in mid-wobble, it would become the
    // scale the new sequence ends at.
    if (node->getNumberOfRunningActions() > 0) {
        return;
    }
    float sx = node->getScaleX();
    float sy = node->getScaleY();
    // The weak pointer keeps a new node at a dead node's address from matching the cache. A
    // changed scale also forces a rebuild, since the targets are absolute.
    if (!jelly_.action || jelly_.node.lock().get() != node || jelly_.sx != sx || jelly_.sy != sy) {
        jelly_ = Jelly{node->weak_from_this(), sx, sy,
                       mx::sequence({
                           mx::scaleTo(0.1f, 1.05f * sx, 0.9f * sy),
                           mx::scaleTo(0.1f, 0.9f * sx, 1.05f * sy),
                           mx::scaleTo(0.1f, sx, sy),
                           mx::scaleTo(0.1f, 1.05f * sx, 0.9f * sy),
                           mx::scaleTo(0.1f, 0.9f * sx, 1.05f * sy),
                           mx::scaleTo(0.1f, sx, sy),
                       })};
    }
    node->runAction(jelly_.action);
}

void helping::createBounceAnimation(mx::Node* node, bool settle, float s) {
    if (node->getNumberOfRunningActions() > 0) {
        return;
    }
    constexpr float kTwelfth = 1.0f / 12.0f;
    std::vector<mx::FiniteActionPtr> steps = {
        mx::easeBounceIn(mx::scaleTo(kTwelfth, 0.75f, s)),
        mx::easeBounceInOut(mx::scaleTo(kTwelfth, 1.0f, 0.65f * s)),
        mx::easeElasticOut(mx::scaleTo(0.25f, 1.1f * s), 0.3f),
    };
    // Without this step the node stays at 1.1 * s. For s = 0.8 that is 0.88 after about 0.42 s;
    // with it the node returns to 0.8 after 0.5 s.
    if (settle) {
        steps.push_back(mx::easeInOut(mx::scaleTo(kTwelfth, s), s));
    }
    node->runAction(mx::sequence(std::move(steps)));
}

void helping::playBackGroundSounds() {
    mx::Director::get().audio().playBackgroundMusic(kMusicFile, true);
}

}  // namespace molarix
