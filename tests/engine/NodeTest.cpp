// The node tree: children and their order, transforms and bounding boxes, running
// and paused state, and removal with cleanup.
#include "engine/core/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/core/RenderList.h"
#include "tests/support/TempDir.h"

namespace mx {
namespace {

// ---- bounding boxes ----

struct BoxCase {
    const char* name;
    // A fraction of the size, not a distance: {0.5, 0.5} is the centre.
    Vec2 anchor;
    Size size;
    // Where the anchor point lands in the parent's space, not the lower-left corner.
    Vec2 position;
    float scaleX, scaleY;
    // In degrees, clockwise when positive.
    float rotation;
    Rect expected;
};

class BoundingBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoundingBoxTest, IsTheTransformedRectangleInTheParentsSpace) {
    const BoxCase& c = GetParam();
    NodePtr n = make<Node>();
    n->setAnchorPoint(c.anchor);
    n->setContentSize(c.size);
    n->setPosition(c.position);
    n->setScale(c.scaleX, c.scaleY);
    n->setRotation(c.rotation);
    const Rect box = n->getBoundingBox();
    // The tolerance leaves room for rounding in the sines and cosines, and for expected values
    // given to four decimals.
    EXPECT_NEAR(box.minX(), c.expected.minX(), 1e-3) << c.name;
    EXPECT_NEAR(box.minY(), c.expected.minY(), 1e-3) << c.name;
    EXPECT_NEAR(box.size.width, c.expected.size.width, 1e-3) << c.name;
    EXPECT_NEAR(box.size.height, c.expected.size.height, 1e-3) << c.name;
}

// Two cases are easy to get wrong. In the eighth turn, the corners of a 100 by 100 square are 50 *
// sqrt(2) = 70.7107 from its centre, which gives a box 141.4214 wide. In the mirrored case the x
// scale of -1 swaps the left and right edges, and the box must still report a positive width of
// 100 rather than -100.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoundingBoxTest,
    ::testing::Values(
        BoxCase{"lower-left anchor", {0, 0}, {100, 50}, {10, 20}, 1, 1, 0, {10, 20, 100, 50}},
        BoxCase{"centre anchor", {0.5f, 0.5f}, {100, 50}, {10, 20}, 1, 1, 0, {-40, -5, 100, 50}},
        BoxCase{"centre, scaled", {0.5f, 0.5f}, {100, 50}, {10, 20}, 2, 2, 0, {-90, -30, 200, 100}},
        BoxCase{"uneven scale and anchor",
                {0.25f, 1},
                {100, 50},
                {0, 0},
                0.5f,
                3,
                0,
                {-12.5f, -150, 50, 150}},
        BoxCase{"quarter turn", {0.5f, 0.5f}, {100, 50}, {0, 0}, 1, 1, 90, {-25, -50, 50, 100}},
        BoxCase{"eighth turn",
                {0.5f, 0.5f},
                {100, 100},
                {0, 0},
                1,
                1,
                45,
                {-70.7107f, -70.7107f, 141.4214f, 141.4214f}},
        // Turning about the lower-left corner: clockwise swings the box below the anchor.
        BoxCase{
            "quarter turn at the corner", {0, 0}, {100, 50}, {0, 0}, 1, 1, 90, {0, -100, 50, 100}},
        BoxCase{"mirrored", {0.5f, 0.5f}, {100, 50}, {0, 0}, -1, 1, 0, {-50, -25, 100, 50}}));

// ---- world space ----

TEST(NodeSpaceTest, RotationTurnsClockwise) {
    // The node has no size, so its anchor shifts nothing and the turn is about the origin. With y
    // pointing up, clockwise takes a point on the right to one below.
    NodePtr n = make<Node>();
    n->setRotation(90);
    const Vec2 p = n->convertToWorldSpace({10, 0});
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, -10, 1e-4);
}

TEST(NodeSpaceTest, WorldConversionAppliesEveryAncestor) {
    NodePtr top = make<Node>();
    top->setPosition(100, 100);
    top->setScale(2);
    Node* middle = top->addChild(make<Node>());
    middle->setPosition(10, 10);
    middle->setRotation(90);
    Node* leaf = middle->addChild(make<Node>());
    leaf->setContentSize({20, 20});
    // With this anchor the local point (10, 10), the middle of the 20 by 20 leaf, is what sits at
    // the leaf's position. That is why converting (10, 10) through leaf and (5, 0) through middle
    // must agree.
    leaf->setAnchorPoint({0.5f, 0.5f});
    leaf->setPosition(5, 0);

    // leaf's centre is at (5, 0) in middle; turned to (0, -5), moved to (10, 5), doubled
    // and moved to (120, 110).
    const Vec2 centre = leaf->convertToWorldSpace({10, 10});
    EXPECT_NEAR(centre.x, 120, 1e-3);
    EXPECT_NEAR(centre.y, 110, 1e-3);
    // The way back has to undo the scale, the turn and both moves in reverse order, so a mistake
    // in the inverse shows up here even if the forward result is right.
    const Vec2 back = leaf->convertToNodeSpace(centre);
    EXPECT_NEAR(back.x, 10, 1e-3);
    EXPECT_NEAR(back.y, 10, 1e-3);
    // A child's position converts through its parent.
    const Vec2 viaParent = middle->convertToWorldSpace(leaf->getPosition());
    EXPECT_NEAR(viaParent.x, centre.x, 1e-3);
    EXPECT_NEAR(viaParent.y, centre.y, 1e-3);
}

// ---- children and drawing order ----

// Records the order in which nodes draw, by tag.
class Recorder : public Node {
  public:
    // Both vectors belong to the test and must outlive the node, which keeps plain pointers to
    // them. Tests that look only at the order leave opacities out.
    explicit Recorder(std::vector<int>* log, std::vector<float>* opacities = nullptr)
        : log_(log), opacities_(opacities) {}

  protected:
    // The opacity received here is the one the visit worked out for this node, from 0 to 1, which
    // lets the tests see cascading without reading any quads.
    void draw(RenderList&, const AffineTransform&, float opacity) const override {
        log_->push_back(getTag());
        if (opacities_ != nullptr) {
            opacities_->push_back(opacity);
        }
    }

  private:
    std::vector<int>* log_;
    std::vector<float>* opacities_;
};

// Gives the order of the child list itself, without a visit, so it shows whether the list is
// sorted before anything is drawn.
std::vector<int> tags(const Node& n) {
    std::vector<int> out;
    for (const auto& c : n.getChildren()) {
        out.push_back(c->getTag());
    }
    return out;
}

// The log passed in must be the vector the recorders of this tree write to. It is cleared first so
// that the result holds one pass only; the render list is needed for the visit and then dropped. A
// separate opacity vector is not cleared here.
std::vector<int> drawOrder(const Node& root, std::vector<int>& log) {
    log.clear();
    RenderList list;
    root.visit(list, AffineTransform{}, 1.0f);
    return log;
}

TEST(NodeTreeTest, ChildrenSortByZOrderThenByOrderOfAdding) {
    std::vector<int> log;
    auto root = make<Recorder>(&log);
    root->setTag(0);
    // Tags 1 to 5 take these z-orders in turn: tag 4 has -1, tags 2 and 5 have 0, tags 1 and 3
    // have 1. Equal values keep the order of adding, hence 4, 2, 5, 1, 3.
    const int zs[] = {1, 0, 1, -1, 0};
    for (int i = 0; i < 5; ++i) {
        root->addChild(make<Recorder>(&log), zs[i], i + 1);
    }
    EXPECT_EQ(tags(*root), (std::vector<int>{4, 2, 5, 1, 3}));
    // Below zero under the parent, the rest above it.
    EXPECT_EQ(drawOrder(*root, log), (std::vector<int>{4, 0, 2, 5, 1, 3}));

    // A child given a z-order again goes last among its equals.
    root->getChildByTag(2)->setLocalZOrder(0);
    // Tag 1 drops from 1 to -1, so it now draws after tag 4 and before the parent.
    root->reorderChild(root->getChildByTag(1), -1);
    EXPECT_EQ(drawOrder(*root, log), (std::vector<int>{4, 1, 0, 5, 2, 3}));
    // Repeated sorting keeps equal z-orders in place.
    root->addChild(make<Recorder>(&log), 0, 6);
    EXPECT_EQ(drawOrder(*root, log), (std::vector<int>{4, 1, 0, 5, 2, 6, 3}));
}

TEST(NodeTreeTest, HiddenNodesDrawNeitherThemselvesNorTheirChildren) {
    std::vector<int> log;
    auto root = make<Recorder>(&log);
    Node* a = root->addChild(make<Recorder>(&log), 0, 1);
    a->addChild(make<Recorder>(&log), 0, 2);
    root->addChild(make<Recorder>(&log), 0, 3);
    a->setVisible(false);
    // The -1 is the root, which was given no tag. Tag 2 is missing although its own visible flag
    // was not touched.
    EXPECT_EQ(drawOrder(*root, log), (std::vector<int>{-1, 3}));
    // isShown() takes the ancestors into account, so the child of a hidden node reports false.
    EXPECT_FALSE(a->getChildByTag(2)->isShown());
    EXPECT_TRUE(root->getChildByTag(3)->isShown());
}

TEST(NodeTreeTest, OpacityCascadesOnlyWhenAsked) {
    std::vector<int> log;
    std::vector<float> opacity;
    auto root = make<Recorder>(&log, &opacity);
    root->setOpacity(300);  // clamped
    EXPECT_EQ(root->getOpacity(), 255);
    Node* menu = root->addChild(make<Recorder>(&log, &opacity), 0, 1);
    // 51 of 255 is 0.2, the value expected once cascading is on.
    menu->setOpacity(51);
    menu->addChild(make<Recorder>(&log, &opacity), 0, 2);
    drawOrder(*root, log);
    EXPECT_NEAR(opacity[2], 1.0f, 1e-6);  // no cascade: the child keeps its own
    menu->setCascadeOpacityEnabled(true);
    // drawOrder() clears only the tag log. Without this the new values would follow the three old
    // ones, and indexes 1 and 2 would still read the first pass. The indexes follow the drawing
    // order: root, menu, child.
    opacity.clear();
    drawOrder(*root, log);
    EXPECT_NEAR(opacity[1], 0.2f, 1e-6);
    EXPECT_NEAR(opacity[2], 0.2f, 1e-6);
}

TEST(NodeTreeTest, TagsFindAndRemoveChildren) {
    NodePtr root = make<Node>();
    Node* a = root->addChild(make<Node>(), 0, 10);
    root->addChild(make<Node>(), 0, 11);
    EXPECT_EQ(root->getChildByTag(10), a);
    EXPECT_EQ(a->getParent(), root.get());
    EXPECT_EQ(root->getChildByTag(99), nullptr);
    root->removeChildByTag(10);
    EXPECT_EQ(root->getChildByTag(10), nullptr);
    EXPECT_EQ(root->getChildren().size(), 1u);
    root->removeChildByTag(99);  // nothing to remove
    EXPECT_EQ(root->getChildren().size(), 1u);
}

// A second addChild() does not move the child: it is ignored while the child has a parent, so the
// caller must detach it first. The test's own pointer keeps the child alive between the two
// parents.
TEST(NodeTreeTest, ANodeHasOneParent) {
    NodePtr first = make<Node>();
    NodePtr second = make<Node>();
    NodePtr child = make<Node>();
    first->addChild(child);
    second->addChild(child);
    EXPECT_EQ(child->getParent(), first.get());
    EXPECT_TRUE(second->getChildren().empty());
    child->removeFromParent();
    EXPECT_EQ(child->getParent(), nullptr);
    second->addChild(child);
    EXPECT_EQ(child->getParent(), second.get());
}

// Nodes own their children through shared pointers, so a loop would never be freed and a walk down
// the tree would not end. Both the distant case, the root under its own leaf, and the nearest one,
// a node under itself, are ignored and leave the tree as it was.
TEST(NodeTreeTest, ANodesAncestorCannotBecomeItsChild) {
    NodePtr root = make<Node>();
    Node* middle = root->addChild(make<Node>());
    Node* leaf = middle->addChild(make<Node>());
    leaf->addChild(root);
    middle->addChildNode(middle->shared_from_this(), 0, 0);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_TRUE(leaf->getChildren().empty());
    EXPECT_EQ(middle->getChildren().size(), 1u);
}

TEST(NodeTreeDeathTest, TimersAndActionsNeedAnInstalledDirector) {
    // The death checks mean something only with no director installed, so a fixture that installs
    // one has to uninstall it again.
    ASSERT_EQ(Director::current(), nullptr);
    NodePtr node = make<Node>();
    // The statement runs in a child process, so the node in this process gets no timer, as the
    // last check confirms.
    EXPECT_DEATH(node->scheduleOnce(
                     "later", [](float) {}, 1),
                 "no director installed");
    EXPECT_DEATH(node->runAction(fadeOut(1)), "no director installed");
    node->stopAllActions();  // nothing to stop: fine
    EXPECT_FALSE(node->isScheduled("later"));
}

// ---- running, pausing ----

// A node that runs a hook when it enters.
class Hooked : public Node {
  public:
    std::function<void()> onEnterHook;
    int entered = 0;
    void onEnter() override {
        // The base class goes first, so the hook runs after the node and its branch have been
        // entered.
        Node::onEnter();
        ++entered;
        if (onEnterHook) {
            onEnterHook();
        }
    }
};

TEST(NodeLifecycleTest, AddingToARunningParentEntersTheWholeBranch) {
    NodePtr root = make<Node>();
    auto branch = make<Node>();
    Node* leaf = branch->addChild(make<Node>());
    root->addChild(make<Node>());
    EXPECT_FALSE(leaf->isRunning());
    // Called by hand to start the tree, as no scene is run here.
    root->onEnter();
    root->addChild(branch);
    EXPECT_TRUE(branch->isRunning());
    EXPECT_TRUE(leaf->isRunning());
    // The false skips cleanup, but the branch still leaves the running state. The test's pointer
    // keeps it alive for the checks.
    root->removeChild(branch.get(), false);
    EXPECT_FALSE(branch->isRunning());
    EXPECT_FALSE(leaf->isRunning());
}

// The first child changes the child list while root is still walking it in onEnter(). The walk
// must neither follow a removed entry nor skip third because the entries before it are gone; third
// has to be entered exactly once.
TEST(NodeLifecycleTest, ChildMayRemoveItsSiblingsWhileEntering) {
    NodePtr root = make<Node>();
    auto first = make<Hooked>();
    auto second = make<Hooked>();
    auto third = make<Hooked>();
    root->addChild(first);
    root->addChild(second);
    root->addChild(third);
    Node* secondRaw = second.get();
    first->onEnterHook = [&] {
        root->removeChild(secondRaw);
        root->removeChild(first.get());
    };
    std::weak_ptr<Node> watchSecond = second;
    second.reset();  // the tree holds the only reference now
    root->onEnter();
    EXPECT_EQ(first->entered, 1);
    EXPECT_EQ(third->entered, 1);
    EXPECT_EQ(root->getChildren().size(), 1u);
    EXPECT_EQ(root->getChildren()[0].get(), third.get());
    // The removed sibling is really freed, so nothing used for the walk may hold on to it once
    // onEnter() has returned.
    EXPECT_TRUE(watchSecond.expired());
    EXPECT_FALSE(first->isRunning());
}

TEST(NodeLifecycleTest, PausingANodeStopsItsBranch) {
    NodePtr root = make<Node>();
    Node* mid = root->addChild(make<Node>());
    Node* leaf = mid->addChild(make<Node>());
    EXPECT_FALSE(leaf->isActive());  // not running
    root->onEnter();
    EXPECT_TRUE(leaf->isActive());
    mid->pause();
    EXPECT_TRUE(root->isActive());
    EXPECT_FALSE(mid->isActive());
    EXPECT_FALSE(leaf->isActive());
    // The pause is not copied down: isPaused() reports the node's own flag, while isActive() also
    // looks at the ancestors. That is why resuming mid alone is enough to wake leaf.
    EXPECT_FALSE(leaf->isPaused());
    mid->resume();
    EXPECT_TRUE(leaf->isActive());
}

// ---- timers and actions through the director ----

class NodeWithDirectorTest : public ::testing::Test {
  protected:
    NodeWithDirectorTest() {
        HeadlessOptions options;
        options.contentDir = dir.file("content");
        options.writableDir = dir.file("data");
        // Installed before any node enters, because timers and actions need a current director.
        Director::install(makeHeadlessConfig(options));
        root = make<Node>();
        root->onEnter();
    }
    ~NodeWithDirectorTest() override {
        // The tree is released while the director is still installed. Left to the member's own
        // destruction, root would go only after this body had removed the director.
        root.reset();
        Director::uninstall();
    }
    // Steps the scheduler directly by 1/60 s and draws nothing, so timings can be counted in
    // frames: 30 of them make half a second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            Director::get().scheduler().update(1.0f / 60);
        }
    }

    testing::TempDir dir;
    NodePtr root;
};

TEST_F(NodeWithDirectorTest, RemovingWithCleanupStopsTheBranchsTimersAndActions) {
    Node* parent = root->addChild(make<Node>());
    Node* child = parent->addChild(make<Node>());
    int runs = 0;
    // An interval of 0 means every frame, so two timers over two frames give the 4 runs expected
    // below.
    parent->schedule(
        "tick", [&](float) { ++runs; }, 0);
    child->schedule(
        "tick", [&](float) { ++runs; }, 0);
    child->runAction(moveTo(1.0f, {100, 0}));
    frames(2);
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(child->getNumberOfRunningActions(), 1u);

    // Without this pointer the removal would destroy the branch, and there would be nothing to
    // query or add again.
    NodePtr keep = parent->shared_from_this();
    root->removeChild(parent, true);
    EXPECT_FALSE(child->isScheduled("tick"));
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    // Adding the branch back does not revive what cleanup stopped: five more frames leave the
    // count at 4.
    root->addChild(keep);
    frames(5);
    EXPECT_EQ(runs, 4);
}

TEST_F(NodeWithDirectorTest, RemovingWithoutCleanupKeepsThemForLater) {
    Node* n = root->addChild(make<Node>());
    int runs = 0;
    n->scheduleOnce(
        "later", [&](float) { ++runs; }, 0.5f);
    // Uses up 10 of the 30 frames that 0.5 s takes. The 100 frames spent outside the tree do not
    // count, so after the node returns the timer is silent for 19 more frames and fires on the
    // 20th.
    frames(10);
    NodePtr keep = n->shared_from_this();
    root->removeChild(n, false);
    frames(100);
    EXPECT_EQ(runs, 0);
    root->addChild(keep);
    frames(19);
    EXPECT_EQ(runs, 0);
    frames(1);
    EXPECT_EQ(runs, 1);
}

TEST_F(NodeWithDirectorTest, CallbackRemovingItsOwnNodeEndsTheNodesSequence) {
    Node* n = root->addChild(make<Node>());
    std::weak_ptr<Node> watch = n->weak_from_this();
    bool rest = false;
    // The first callback drops the tree's only reference to the node whose sequence is being run.
    // The sequence has to survive until that call returns and then stop, without going on to the
    // second callback. After this n dangles, so only the weak pointer is checked.
    n->runAction(sequence({delayTime(0.1f), callFunc([n] { n->removeFromParent(true); }),
                           callFunc([&] { rest = true; })}));
    // Seven frames are about 0.117 s, just past the delay of 0.1 s.
    frames(7);
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(rest);
}

TEST_F(NodeWithDirectorTest, CountsOnlyActionsStillRunning) {
    Node* n = root->addChild(make<Node>());
    n->runAction(scaleTo(0.1f, 2));
    Action* longer = n->runAction(moveTo(1.0f, {1, 1}));
    EXPECT_EQ(n->getNumberOfRunningActions(), 2u);
    // Enough to finish the 0.1 s scaling but not the 1 s move, so longer still points to a live
    // action when it is stopped.
    frames(7);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->stopAction(longer);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    // This one would not end by itself, so a count of 0 can only come from stopAllActions().
    n->runAction(repeatForever(delayTime(0.1f)));
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(NodeWithDirectorTest, ScheduleUpdateCallsUpdateEveryFrame) {
    struct Counter : Node {
        float total = 0;
        void update(float dt) override { total += dt; }
    };
    auto* c = root->addChild(make<Counter>());
    c->scheduleUpdate();
    // The step lengths add up to 30/60 = 0.5 s. The second run of 30 frames must leave the total
    // alone, since update() is no longer scheduled.
    frames(30);
    EXPECT_NEAR(c->total, 0.5f, 1e-5);
    c->unscheduleUpdate();
    frames(30);
    EXPECT_NEAR(c->total, 0.5f, 1e-5);
}

}  // namespace
}  // namespace mx
