/*
 * Turns the play:: helpers into test steps: lookups are passed on, a miss becomes a gtest failure,
 * and a finger action is followed by one frame so that the game can react, except in touchOver. A
 * Hand has an order to keep: grab, then calibrate, then the aimed moves, then lift, because aiming
 * uses what calibrate learned. Results are read back from the harness's event list, its host
 * messages and the director's store.
 */
#include "tests/game/TreatmentPlay.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>

namespace molarix::testing {

void touchAt(Harness& h, mx::TouchPhase phase, mx::Vec2 screenPoint) {
    mx::Vec2 view = h.director().convertToView(screenPoint);
    h.touch(phase, view.x, view.y);
}

mx::Node* childShowing(const mx::Node* node, const std::string& file) {
    return play::childShowing(node, file);
}

mx::Node* tipOf(const mx::Node* tool) {
    return play::tipOf(tool);
}

mx::Vec2 grabPoint(const mx::Node* tool, const std::vector<const mx::Node*>& others) {
    // The helper returns a value, so it cannot use ASSERT, which needs a void function. It records
    // a failure and goes on with the box centre.
    std::optional<mx::Vec2> at = play::grabPoint(tool, others);
    EXPECT_TRUE(at.has_value()) << "no free spot to grab the tool by";
    return at ? *at : play::boxCentre(tool);
}

mx::Vec2 rectangleACentre(const mx::Node* parent, const mx::Node* child) {
    return play::rectangleACentre(parent, child);
}

mx::Vec2 boxCentre(const mx::Node* node) {
    return play::boxCentre(node);
}

bool runPlan(Harness& h, play::Plan& plan, double seconds) {
    // The cast drops a part frame. At 1/60 s a frame, 30 s allow about 1800 steps.
    const int frames = int(seconds / h.director().getAnimationInterval());
    // The limit is tested before run(), so the plan takes no step once the time is up. A step that
    // returns false gets no frame after it.
    for (int i = 0; i < frames && plan.run(); ++i) {
        h.stepFrames(1);
    }
    return plan.empty();
}

int effectCount(const Harness& h, const std::string& file) {
    int n = 0;
    for (const TimedEvent& e : h.allEvents()) {
        // An event without a "file" field gives null here, so the pointer is tested before it is
        // read.
        const std::string* f = e.event.field("file");
        n += e.event.type == "effect" && f && *f == file;
    }
    return n;
}

std::map<std::string, std::string> visitState(const mx::Store& store) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : store.all()) {
        // The title screen writes this key itself. Left in, it could make two snapshots taken on
        // either side of a return to the title differ.
        if (key != "sound") {
            out[key] = value.text;
        }
    }
    return out;
}

BrushingScene findBrushing(Harness& h, const std::string& characterFile,
                           const std::string& mouthFile) {
    auto one = [&h](const std::string& file) -> mx::Node* {
        auto nodes = h.findTexture(file);
        EXPECT_EQ(nodes.size(), 1u) << file;
        // Two matches give null just as none does, so a test never works on one picked by chance.
        return nodes.size() == 1 ? nodes.front() : nullptr;
    };
    mx::Node* character = one(characterFile);
    mx::Node* mouth = one(mouthFile);
    BrushingScene s = play::findBrushing(character, mouth);
    const std::pair<const mx::Node*, const char*> tools[] = {
        {s.brush, "tray-brush.png"}, {s.hose, "water-hose.png"},   {s.suction, "water-sucking.png"},
        {s.foam, "brush-foam.png"},  {s.drool, "water-drool.png"},
    };
    for (const auto& [node, file] : tools) {
        EXPECT_NE(node, nullptr) << file << " is not shown exactly once";
    }
    return s;
}

void brushRinseAndDry(Harness& h, const BrushingScene& s) {
    // Grab a tool off the others, aim its tip at the target for `moves` moves, lift.
    auto work = [&](mx::Node* tool, mx::Vec2 target, int moves) {
        Hand hand(h, tool);
        hand.grab(s.toolsBut(tool));
        // Must come before moveOver, whose aim depends on the offset learned here.
        hand.calibrate();
        hand.moveOver(target, moves);
        hand.lift();
    };
    work(s.brush, s.mouthTarget(), 200);
    // Touch is off while a dropped tool travels home, so a grab made without this wait would come
    // too early.
    h.step(kSettle);
    work(s.hose, boxCentre(s.foam), 67);
    h.step(kSettle);
    work(s.suction, boxCentre(s.drool), 1);  // touch is off by its lift: that end is not seen
}

void expectBackKeyLeavesForTheTitle(Harness& h, const std::string& finishName,
                                    const std::string& nextScreen) {
    const auto before = visitState(h.director().store());
    // Counted first, so that finish messages from earlier screens do not matter.
    const size_t finishes = h.hostMessages("finishFlurry").size();
    h.back();
    auto sent = h.hostMessages("finishFlurry");
    // Fatal, because the next line reads the last element.
    ASSERT_EQ(sent.size(), finishes + 1);
    EXPECT_NE(sent.back().find("\"" + finishName + "\""), std::string::npos) << sent.back();
    h.step(0.9);
    EXPECT_TRUE(h.director().isInTransition()) << "the fade lasts 1.0 s";
    h.step(0.2);
    EXPECT_FALSE(h.director().isInTransition());
    EXPECT_EQ(h.sceneName(), "HelloWorld");
    EXPECT_EQ(visitState(h.director().store()), before) << "the back key stores nothing";
    EXPECT_EQ(h.hostMessages("finishFlurry").size(), finishes + 1);
    // Searches the events since launch, so the caller must not have shown `nextScreen` earlier in
    // the same test.
    for (const TimedEvent& e : h.allEvents()) {
        const std::string* name = e.event.field("name");
        EXPECT_FALSE(e.event.type == "scene" && name && *name == nextScreen);
    }
}

Hand::Hand(Harness& h, mx::Node* tool, mx::Node* tip) : h_(h), finger_(tool, tip) {
}

void Hand::grab(const std::vector<const mx::Node*>& others) {
    EXPECT_TRUE(finger_.grab(others)) << "no free spot to grab the tool by";
    h_.stepFrames(1);
}

void Hand::moveTo(mx::Vec2 point) {
    finger_.moveTo(point);
    h_.stepFrames(1);
}

void Hand::calibrate() {
    moveTo(play::calibrationPoint());
    finger_.learnFollow();
}

mx::Vec2 Hand::aim(mx::Vec2 target) const {
    return finger_.aim(target);
}

void Hand::moveOver(mx::Vec2 target, int moves) {
    // Taken once before the loop: the moves differ by their index alone, not by a fresh aim each
    // time.
    const mx::Vec2 at = aim(target);
    for (int i = 0; i < moves; ++i) {
        moveTo(play::scrub(at, i));
    }
}

void Hand::touchOver(mx::Vec2 target) {
    finger_.moveTo(aim(target));
}

void Hand::lift() {
    finger_.lift();
    h_.stepFrames(1);
}

}  // namespace molarix::testing
