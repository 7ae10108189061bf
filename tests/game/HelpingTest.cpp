// The shared gameplay helpers: hit tests, random numbers, the jelly and the bounce.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "game/layout/helping.h"
#include "tests/game/GameTest.h"

namespace molarix::testing {
namespace {

class Helping : public GameTest {
  protected:
    // A node of `size` at `at` (centre anchor), in the running screen.
    mx::Node* box(mx::Vec2 at, mx::Size size) {
        auto node = mx::make<mx::Node>();
        node->setContentSize(size);
        node->setAnchorPoint({0.5f, 0.5f});
        node->setPosition(at);
        return h.director().getRunningScene()->addChild(node);
    }
    helping help;
};

TEST_F(Helping, ContainPointIncludesTheEdges) {
    mx::Node* n = box({100, 100}, {40, 20});
    EXPECT_TRUE(help.ifContainPoint(n, {80, 90}));    // a corner
    EXPECT_TRUE(help.ifContainPoint(n, {120, 110}));  // the opposite corner
    EXPECT_FALSE(help.ifContainPoint(n, {120.5f, 100}));
}

TEST_F(Helping, RectangleAStandsUpAndRightOfACentredChild) {
    mx::Node* parent = box({0, 0}, {0, 0});
    parent->setAnchorPoint({0, 0});
    mx::Node* child = parent->addChild(mx::make<mx::Node>());
    child->setContentSize({20, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition({100, 100});
    struct Case {
        mx::Vec2 at;
        bool hits;
    };
    // Rectangle A is (100,100)-(120,120); the child itself is (90,90)-(110,110).
    const Case cases[] = {
        {{93, 93}, false},   // only the child's lower-left quarter (4x4 target)
        {{115, 115}, true},  // beyond the child's upper-right edge by up to half its size
        {{123, 100}, true},  // touching along an edge counts
        {{124, 100}, false},
    };
    for (const Case& c : cases) {
        mx::Node* target = box(c.at, {6, 6});
        EXPECT_EQ(help.childCollision(parent, child, target), c.hits) << c.at.x << "," << c.at.y;
        target->removeFromParent();
    }
    EXPECT_TRUE(help.ifContainPointChild(parent, child, {120, 120}));
    EXPECT_FALSE(help.ifContainPointChild(parent, child, {95, 95}));
}

TEST_F(Helping, RandomNumbersStayInTheirRange) {
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) {
        int n = helping::randomIntegerBetween(1, 3);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 3);
        seen.insert(n);
        EXPECT_EQ(helping::randomIntegerBetween(5, 5), 5);
    }
    EXPECT_EQ(seen.size(), 3u);
    // Ends in either order, and the widest range, give numbers between them.
    for (auto [lo, hi] : {std::pair{3, 1}, std::pair{INT_MIN, INT_MAX}, std::pair{INT_MAX, -5}}) {
        int n = helping::randomIntegerBetween(lo, hi);
        EXPECT_GE(n, std::min(lo, hi));
        EXPECT_LE(n, std::max(lo, hi));
    }
    std::vector<int> none;
    EXPECT_TRUE(help.randomArray(none).empty());
    std::vector<int> one{7};
    EXPECT_EQ(help.randomArray(one), std::vector<int>{7});
    std::vector<int> many{1, 2, 3, 4, 5};
    help.randomArray(many);
    EXPECT_EQ(std::multiset<int>(many.begin(), many.end()), (std::multiset<int>{1, 2, 3, 4, 5}));
}

TEST_F(Helping, JellyAndBounceWaitWhileTheNodeMoves) {
    mx::Node* n = box({100, 100}, {10, 10});
    n->setScale(2.0f);
    n->runAction(mx::moveTo(1.0f, {200, 200}));
    help.createJellyAnimationOnce(n);
    helping::createBounceAnimation(n, true, 2.0f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);

    h.step(1.1);
    help.createJellyAnimationOnce(n);
    h.step(0.35);
    EXPECT_NE(n->getScaleX(), 2.0f);
    h.step(0.35);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(n->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(n->getScaleY(), 2.0f);

    helping::createBounceAnimation(n, true, 2.0f);
    h.step(0.6);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(n->getScaleX(), 2.0f, 1e-4f);
    helping::createBounceAnimation(n, false, 2.0f);
    h.step(0.6);
    EXPECT_NEAR(n->getScaleX(), 2.2f, 1e-4f);  // without settling it stays at 1.1 s
}

TEST_F(Helping, BackgroundMusicStartsWhateverTheSoundSetting) {
    h.director().store().setBool("sound", false);
    h.takeEvents();
    helping::playBackGroundSounds();
    auto events = h.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(*events[0].event.field("op"), "play");
    EXPECT_EQ(*events[0].event.field("file"), "gameplay_music.mp3");
}

}  // namespace
}  // namespace molarix::testing
