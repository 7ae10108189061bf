// helping: the small operations the screens share: hit tests between sprites and
// with touch points, random numbers, the jelly and bounce animations that show the
// player what to touch, and the background music.
//
// Rectangle A of (parent, child): its lower-left corner is the child's position
// converted from the parent's space to the screen, its size that of the child's
// bounding box. With the usual centre anchor it lies up and right of the child by
// half the child's size; the tool targets of the treatment screens rely on that.
#pragma once

#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace molarix {

class helping : public mx::Node {
  public:
    // ---- hit tests ----
    bool ifContainPoint(const mx::Node* sprite, mx::Vec2 point) const;
    bool childCollision(const mx::Node* parent, const mx::Node* child, const mx::Node* other) const;
    bool childToChildCollision(const mx::Node* parent1, const mx::Node* child1,
                               const mx::Node* parent2, const mx::Node* child2) const;
    bool ifContainPointChild(const mx::Node* parent, const mx::Node* child, mx::Vec2 point) const;
    bool ifColllide(const mx::Node* sprite1, const mx::Node* sprite2) const;
    static mx::Rect rectangleA(const mx::Node* parent, const mx::Node* child);

    // ---- random numbers (both ends included) ----
    static int randomIntegerBetween(int lo, int hi);
    int randomInt(int lo, int hi) const;
    // One pass of random exchanges (not an unbiased shuffle).
    template <class T>
    std::vector<T>& randomArray(std::vector<T>& list) const {
        for (size_t i = 0; i < list.size(); ++i) {
            size_t j = nextRandom() % list.size();
            std::swap(list[i], list[j]);
        }
        return list;
    }

    // ---- animations ----
    // Two wobbles in 0.6 s ending at the starting scale; nothing while the node runs
    // any action.
    void createJellyAnimationOnce(mx::Node* node) const;
    // The bounce that points at the tool to use; nothing while the node runs any action.
    static void createBounceAnimation(mx::Node* node, bool settle, float s);

    // ---- music ----
    // Starts "gameplay_music.mp3" looping; the caller checks the "sound" setting.
    static void playBackGroundSounds();

  private:
    static uint32_t nextRandom();
    // The last jelly built, reused while it is for the same node at the same scale,
    // so that a button wobbling every few seconds allocates nothing.
    struct Jelly {
        std::weak_ptr<mx::Node> node;
        float sx = 0, sy = 0;
        mx::ActionPtr action;
    };
    mutable Jelly jelly_;
};

}  // namespace molarix
