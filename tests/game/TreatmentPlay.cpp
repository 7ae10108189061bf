#include "tests/game/TreatmentPlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/Sprite.h"
#include "game/layout/helping.h"

namespace molarix::testing {

void touchAt(Harness& h, mx::TouchPhase phase, mx::Vec2 screenPoint) {
    mx::Vec2 view = h.director().convertToView(screenPoint);
    h.touch(phase, view.x, view.y);
}

mx::Node* childShowing(const mx::Node* node, const std::string& file) {
    for (const auto& child : node->getChildren()) {
        auto* sprite = dynamic_cast<mx::Sprite*>(child.get());
        if (sprite && sprite->getTextureFile() == file) {
            return sprite;
        }
    }
    return nullptr;
}

mx::Node* tipOf(const mx::Node* tool) {
    return childShowing(tool, "black_container.png");
}

mx::Vec2 grabPoint(const mx::Node* tool, const std::vector<const mx::Node*>& others) {
    const mx::Size win = mx::Director::get().getWinSize();
    const mx::Rect box = tool->getBoundingBox();
    const mx::Vec2 centre{box.midX(), box.midY()};
    constexpr int kSteps = 24;
    bool found = false;
    mx::Vec2 best = centre;
    float bestDistance = 0;
    for (int i = 1; i < kSteps; ++i) {
        for (int j = 1; j < kSteps; ++j) {
            mx::Vec2 p{box.minX() + box.size.width * float(i) / kSteps,
                       box.minY() + box.size.height * float(j) / kSteps};
            if (p.x < 1 || p.y < 1 || p.x > win.width - 1 || p.y > win.height - 1) {
                continue;
            }
            bool onOther = false;
            for (const mx::Node* other : others) {
                onOther = onOther || (other->isShown() && other->getBoundingBox().containsPoint(p));
            }
            float d = std::hypot(p.x - centre.x, p.y - centre.y);
            if (!onOther && (!found || d < bestDistance)) {
                found = true;
                best = p;
                bestDistance = d;
            }
        }
    }
    EXPECT_TRUE(found) << "no free spot to grab the tool by";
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

int effectCount(const Harness& h, const std::string& file) {
    int n = 0;
    for (const TimedEvent& e : h.allEvents()) {
        const std::string* f = e.event.field("file");
        n += e.event.type == "effect" && f && *f == file;
    }
    return n;
}

std::map<std::string, std::string> visitState(const mx::Store& store) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : store.all()) {
        if (key != "sound") {
            out[key] = value.text;
        }
    }
    return out;
}

std::vector<const mx::Node*> BrushingScene::toolsBut(const mx::Node* tool) const {
    std::vector<const mx::Node*> out;
    for (const mx::Node* t : tools()) {
        if (t != tool) {
            out.push_back(t);
        }
    }
    return out;
}

mx::Vec2 BrushingScene::mouthTarget() const {
    return rectangleACentre(character, mouth);
}

BrushingScene findBrushing(Harness& h, const std::string& characterFile,
                           const std::string& mouthFile) {
    auto one = [&h](const std::string& file) -> mx::Node* {
        auto nodes = h.findTexture(file);
        EXPECT_EQ(nodes.size(), 1u) << file;
        return nodes.empty() ? nullptr : nodes.front();
    };
    BrushingScene s;
    s.character = one(characterFile);
    s.mouth = one(mouthFile);
    s.brush = one("tray-brush.png");
    s.hose = one("water-hose.png");
    s.suction = one("water-sucking.png");
    s.foam = one("brush-foam.png");
    s.drool = one("water-drool.png");
    return s;
}

void brushRinseAndDry(Harness& h, const BrushingScene& s) {
    Hand brush(h, s.brush);
    brush.grab(s.toolsBut(s.brush));
    brush.calibrate();
    brush.moveOver(s.mouthTarget(), 200);
    brush.lift();
    h.step(kSettle);

    Hand hose(h, s.hose);
    hose.grab(s.toolsBut(s.hose));
    hose.calibrate();
    hose.moveOver(boxCentre(s.foam), 67);
    hose.lift();
    h.step(kSettle);

    Hand suction(h, s.suction);
    suction.grab(s.toolsBut(s.suction));
    suction.calibrate();
    suction.moveOver(boxCentre(s.drool), 1);
    suction.lift();  // touch is off by now: this end is not seen
}

void expectBackKeyLeavesForTheTitle(Harness& h, const std::string& finishName) {
    const auto before = visitState(h.director().store());
    const size_t finishes = h.hostMessages("finishFlurry").size();
    h.back();
    auto sent = h.hostMessages("finishFlurry");
    ASSERT_EQ(sent.size(), finishes + 1);
    EXPECT_NE(sent.back().find("\"" + finishName + "\""), std::string::npos) << sent.back();
    h.step(0.9);
    EXPECT_TRUE(h.director().isInTransition()) << "the fade lasts 1.0 s";
    h.step(0.2);
    EXPECT_FALSE(h.director().isInTransition());
    EXPECT_EQ(h.sceneName(), "HelloWorld");
    EXPECT_EQ(visitState(h.director().store()), before) << "the back key stores nothing";
    EXPECT_EQ(h.hostMessages("finishFlurry").size(), finishes + 1);
    for (const TimedEvent& e : h.allEvents()) {
        const std::string* name = e.event.field("name");
        EXPECT_FALSE(e.event.type == "scene" && name && *name == "DrillBrace");
    }
}

Hand::Hand(Harness& h, mx::Node* tool, mx::Node* tip)
    : h_(h),
      tool_(tool),
      tip_(tip    ? tip
           : tool ? tipOf(tool)
                  : nullptr) {
}

void Hand::grab(const std::vector<const mx::Node*>& others) {
    last_ = grabPoint(tool_, others);
    touchAt(h_, mx::TouchPhase::Began, last_);
    h_.stepFrames(1);
}

void Hand::moveTo(mx::Vec2 point) {
    last_ = point;
    touchAt(h_, mx::TouchPhase::Moved, point);
    h_.stepFrames(1);
}

void Hand::calibrate() {
    const mx::Size win = mx::Director::get().getWinSize();
    mx::Vec2 p{0.05f * win.width, 0.05f * win.height};
    moveTo(p);
    follow_ = tool_->getPosition() - p;
}

mx::Vec2 Hand::aim(mx::Vec2 target) const {
    // Where the tip's rectangle sits relative to the tool does not change as it moves.
    mx::Vec2 tipCentre = rectangleACentre(tool_, tip_ ? tip_ : tool_);
    mx::Vec2 fromTool = tipCentre - tool_->getPosition();
    return target - fromTool - follow_;
}

void Hand::moveOver(mx::Vec2 target, int moves) {
    const mx::Vec2 at = aim(target);
    for (int i = 0; i < moves; ++i) {
        // A little back and forth, as a scrubbing finger does.
        moveTo({at.x + ((i % 2) ? 0.5f : -0.5f), at.y});
    }
}

void Hand::touchOver(mx::Vec2 target) {
    last_ = aim(target);
    touchAt(h_, mx::TouchPhase::Moved, last_);
}

void Hand::lift() {
    touchAt(h_, mx::TouchPhase::Ended, last_);
    h_.stepFrames(1);
}

}  // namespace molarix::testing
