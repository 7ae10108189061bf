/*
 * Plays the braces screen by looking at the state of its items on each call instead of following a
 * fixed script. step() searches the scene until the whole set of items is found and then keeps
 * those pointers. From there it finishes a tap, carries on the job of a held item, or picks the
 * next item by what is shown. A job goes from the grab through one calibration move to aimed
 * moves, with the target chosen again before each, and ends by lifting the finger. A job and a tap
 * are never under way together.
 */
#include "harness/PlayWire.h"

#include <string>

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"

namespace molarix::play {
namespace {

constexpr const char* kClips[] = {"teeth-clip-uper-left.png", "teeth-clip-uper-rite.png",
                                  "teeth-clip-lower-left.png", "teeth-clip-lower-rite.png"};
constexpr const char* kFitted[] = {
    "teeth-clip-uper-left-Small.png", "teeth-clip-uper-rite-Small.png",
    "teeth-clip-lower-left-Small.png", "teeth-clip-lower-rite-Small.png"};
constexpr const char* kGlueMarks[] = {"small_circle.png", "glue-teeth.png"};
constexpr int kUpperWireSlot = 0;
constexpr int kLowerWireSlot = 6;
// A target that a few aimed moves did not get done is given up, and the item let go.
constexpr int kTriesPerTarget = 3;

bool showsOneOf(const mx::Node* node, std::initializer_list<const char*> files) {
    auto* sprite = dynamic_cast<const mx::Sprite*>(node);
    if (!sprite) {
        return false;
    }
    for (const char* file : files) {
        if (sprite->getTextureFile() == file) {
            return true;
        }
    }
    return false;
}

// The first node not yet done among `marks` that sits on a tooth.
const mx::Node* firstBare(const std::vector<mx::Node*>& marks) {
    // A mark counts as done once it is visible, so the tools need no list of their own of finished
    // teeth.
    for (const mx::Node* mark : marks) {
        if (onATooth(mark) && !mark->isVisible()) {
            return mark;
        }
    }
    return nullptr;
}

}  // namespace

bool WireScene::complete() const {
    for (int k = 0; k < 4; ++k) {
        if (!clips[k] || !fitted[k]) {
            return false;
        }
    }
    // More than six glue marks are required because wireLaid() and nextTarget() read slots 0 and 6
    // with at(), which throws when the slot does not exist.
    return glueTool && hookTool && weldTool && upperWire && lowerWire && forward &&
           glue.size() > size_t(kLowerWireSlot) && !hooks.empty() && !holders.empty();
}

Nodes WireScene::tools() const {
    return {clips[0], clips[1], clips[2],  clips[3], glueTool,
            hookTool, weldTool, upperWire, lowerWire};
}

// A picture that is absent or shown by several nodes leaves its pointer null, and complete() then
// rejects the scene.
WireScene findWire() {
    WireScene s;
    for (int k = 0; k < 4; ++k) {
        s.clips[k] = onlyShowing(kClips[k]);
        s.fitted[k] = onlyShowing(kFitted[k]);
    }
    s.glueTool = onlyShowing("glue.png");
    s.hookTool = onlyShowing("hooks.png");
    s.weldTool = onlyShowing("weld.png");
    s.upperWire = onlyShowing("teeth-uper-wire.png");
    s.lowerWire = onlyShowing("teeth-wire-lower.png");
    s.forward = onlyShowing("forward.png");
    // The marks are pushed in tree order, and the wire slots are indexes into that order. A glue
    // mark is accepted with either of its two pictures, so a change between them does not shift
    // the later slots.
    forEachNode([&s](mx::Node* node) {
        if (showsOneOf(node, {kGlueMarks[0], kGlueMarks[1]})) {
            s.glue.push_back(node);
        } else if (showsOneOf(node, {"teeth-hook.png"})) {
            s.hooks.push_back(node);
        } else if (showsOneOf(node, {"teeth-hook-holder.png"})) {
            s.holders.push_back(node);
        }
    });
    return s;
}

bool onATooth(const mx::Node* mark) {
    // Exact comparison with zero is enough here: one coordinate off zero already counts as placed.
    const mx::Vec2 p = mark->getPosition();
    return p.x != 0.0f || p.y != 0.0f;
}

bool wireLaid(const WireScene& s, const mx::Node* wire) {
    // Any node other than the upper wire is measured against the lower slot, so pass only one of
    // the two wires.
    const mx::Node* glue = s.glue.at(wire == s.upperWire ? kUpperWireSlot : kLowerWireSlot);
    return wire->getBoundingBox().intersectsRect(glue->getBoundingBox());
}

mx::Node* WireBot::nodeOf(Item item, int clip) const {
    switch (item) {
        case Item::Clip:
            return scene_.clips[clip];
        case Item::Glue:
            return scene_.glueTool;
        case Item::Hook:
            return scene_.hookTool;
        case Item::Weld:
            return scene_.weldTool;
        case Item::UpperWire:
            return scene_.upperWire;
        case Item::LowerWire:
            return scene_.lowerWire;
    }
    return nullptr;
}

const char* WireBot::holding() const {
    if (tapping_) {
        return "the forward button";
    }
    if (!job_) {
        return "nothing";
    }
    switch (job_->item) {
        case Item::Clip:
            return "a clip";
        case Item::Glue:
            return "the glue tube";
        case Item::Hook:
            return "the hook tool";
        case Item::Weld:
            return "the weld tool";
        case Item::UpperWire:
            return "the upper wire";
        case Item::LowerWire:
            return "the lower wire";
    }
    return "";
}

bool WireBot::startJob(Item item, int clip) {
    mx::Node* node = nodeOf(item, clip);
    // Clips and wires are held by their middle; the tools work with their hit sprite.
    const bool tipped = item == Item::Glue || item == Item::Hook || item == Item::Weld;
    // A fresh Job resets the move count, the retry count and the last target, so nothing carries
    // over from the item held before.
    job_ = Job();  // not emplace(): clang judges Job too early to be constructible
    job_->item = item;
    job_->clip = clip;
    job_->finger = Finger(node, tipped ? tipOf(node) : nullptr);
    // The result of grab() is not needed: with no free spot it touches the centre of the item's
    // box, so a touch has gone out either way.
    job_->finger.grab(scene_.toolsBut(node));
    return true;
}

// Asked again before every aimed move, so a tool goes on to the next bare mark as soon as the
// current one turns visible. An empty result tells workJob() to let go.
std::optional<mx::Vec2> WireBot::nextTarget(const Job& job) const {
    const mx::Node* mark = nullptr;
    switch (job.item) {
        case Item::Clip:
            if (!scene_.clips[job.clip]->isVisible()) {
                return std::nullopt;  // fitted
            }
            return boxCentre(scene_.fitted[job.clip]);
        case Item::Glue:
            mark = firstBare(scene_.glue);
            break;
        case Item::Hook:
            mark = firstBare(scene_.hooks);
            break;
        case Item::Weld:
            mark = firstBare(scene_.holders);
            break;
        case Item::UpperWire:
        case Item::LowerWire: {
            const mx::Node* wire = nodeOf(job.item, 0);
            if (wireLaid(scene_, wire)) {
                return std::nullopt;
            }
            mark = scene_.glue.at(job.item == Item::UpperWire ? kUpperWireSlot : kLowerWireSlot);
            break;
        }
    }
    if (!mark) {
        return std::nullopt;
    }
    return mark->getPosition();
}

bool WireBot::workJob() {
    Job& job = *job_;
    // The grab was sent by an earlier call, so this is the second touch of the job. The offset is
    // learnt on the call after it, when the item has had a chance to follow.
    if (job.moves == 0) {
        // Learn how the item follows the finger, away from every tooth.
        job.finger.moveTo(calibrationPoint());
        ++job.moves;
        return true;
    }
    if (job.moves == 1) {
        job.finger.learnFollow();
    }
    std::optional<mx::Vec2> target = nextTarget(job);
    // Exact equality is meant: an unchanged mark gives the same coordinates again, while a new
    // mark or a shifted one starts the count afresh.
    if (target && job.lastTarget && target->x == job.lastTarget->x &&
        target->y == job.lastTarget->y) {
        ++job.sameTarget;
    } else {
        job.sameTarget = 0;
    }
    // With a target that stays put, the first aimed move leaves the count at 0, the next two raise
    // it to 1 and 2, and the fourth call reaches 3 and lifts. That makes three aimed moves per
    // target. step() may pick the item up again later if its work is still open.
    if (!target || job.sameTarget >= kTriesPerTarget) {
        job.finger.lift();
        job_.reset();
        return true;
    }
    job.lastTarget = target;
    job.finger.moveTo(job.finger.aim(*target));
    ++job.moves;
    return true;
}

std::optional<mx::Vec2> WireBot::fingerAt() const {
    if (tapping_) {
        return tapping_;
    }
    if (job_) {
        return job_->finger.last();
    }
    return std::nullopt;
}

bool WireBot::step() {
    if (!found_) {
        scene_ = findWire();
        found_ = scene_.complete();
        if (!found_) {
            return false;
        }
    }
    // The release comes before the check for touches, so a tap that has begun is ended on the next
    // call even if the screen has stopped taking touches.
    if (tapping_) {
        touchAt(mx::TouchPhase::Ended, *tapping_);
        tapping_.reset();
        return true;
    }
    if (!screenTakesTouches()) {
        return false;  // a pause after a hook or a holder, or an item going home
    }
    if (job_) {
        return workJob();
    }
    const WireScene& s = scene_;
    // Once the forward button is shown no other item is picked up; while it still runs an action
    // the bot waits.
    if (s.forward->isShown()) {
        if (s.forward->getNumberOfRunningActions() == 0) {
            const mx::Size size = s.forward->getContentSize();
            tapping_ = s.forward->convertToWorldSpace({size.width / 2, size.height / 2});
            touchAt(mx::TouchPhase::Began, *tapping_);
            return true;
        }
        return false;
    }
    auto readyToUse = [](const mx::Node* node) { return shownAndStill({node}); };
    // The order of these checks is the order of play. A visible clip that is not ready yet returns
    // false and holds back everything after it.
    for (int k = 0; k < 4; ++k) {
        if (s.clips[k]->isVisible()) {
            return readyToUse(s.clips[k]) && startJob(Item::Clip, k);
        }
    }
    if (s.weldTool->isShown()) {
        return firstBare(s.holders) && readyToUse(s.weldTool) && startJob(Item::Weld);
    }
    // The lower wire is tried only when the upper one touches its glue, and with both laid there
    // is nothing to send.
    if (s.upperWire->isShown()) {
        if (!wireLaid(s, s.upperWire)) {
            return readyToUse(s.upperWire) && startJob(Item::UpperWire);
        }
        return !wireLaid(s, s.lowerWire) && readyToUse(s.lowerWire) && startJob(Item::LowerWire);
    }
    // Glue comes before hooks: the hook tool is taken only when no placed glue mark is left bare.
    if (s.glueTool->isShown() && readyToUse(s.glueTool)) {
        if (firstBare(s.glue)) {
            return startJob(Item::Glue);
        }
        return firstBare(s.hooks) && readyToUse(s.hookTool) && startJob(Item::Hook);
    }
    return false;
}

}  // namespace molarix::play
