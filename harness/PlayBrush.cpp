/*
 * Plays the brushing and bleaching screens in two phases. The find functions first collect the
 * nodes by the pictures they show, so they have to run before play changes those pictures. The
 * plan functions then queue waits and finger moves on a Plan, as lambdas that run later and hold
 * plain node pointers; the nodes must therefore live as long as the plan. planBleaching() puts the
 * shared brush, hose and suction sequence between its own scraping and bleaching.
 */
#include "harness/PlayBrush.h"

#include "engine/core/Sprite.h"

namespace molarix::play {
namespace {

const char* const kDirtFiles[] = {"green-drit.png", "green-dirt-2.png"};
// planBleaching() takes the machine's change to this picture as the sign that the bleaching has
// finished.
constexpr const char* kBleachedMachine = "bleaching-machine-green.png";
// Where the touch that leads on after the bleaching goes, as fractions of the window.
constexpr mx::Vec2 kLeaveTouch{0.8f, 0.6f};

}  // namespace

mx::Vec2 BrushingScene::mouthTarget() const {
    return rectangleACentre(character, mouth);
}

bool BrushingScene::complete() const {
    // A piece that was not found stays null, and the plan functions do not test for that, so this
    // is the check to make before planning.
    return character && mouth && brush && hose && suction && foam && drool;
}

BrushingScene findBrushing(mx::Node* character, mx::Node* mouth) {
    BrushingScene s;
    s.character = character;
    s.mouth = mouth;
    s.brush = onlyShowing("tray-brush.png");
    s.hose = onlyShowing("water-hose.png");
    s.suction = onlyShowing("water-sucking.png");
    s.foam = onlyShowing("brush-foam.png");
    s.drool = onlyShowing("water-drool.png");
    return s;
}

BrushingScene findCleaning() {
    const Portrait portrait = findPortrait();
    return findBrushing(portrait.character, portrait.mouth);
}

bool BleachingScene::complete() const {
    // A mouth without green spots counts as incomplete too.
    return brushing.complete() && remover && machine && light && !dirtSpots.empty();
}

BleachingScene findBleaching() {
    BleachingScene s;
    s.brushing = findCleaning();
    s.remover = onlyShowing("green-dirt-remover.png");
    s.machine = onlyShowing("bleaching-machine-tray.png");
    // The light is searched for among the machine's children, so it can only be found once the
    // machine is.
    s.light = s.machine ? childShowing(s.machine, "bleaching-machine-lite.png") : nullptr;
    if (s.brushing.mouth) {
        // Several spots may share a picture, so the mouth's children are walked instead of asking
        // for one node per file. The two file names differ, so a sprite is added at most once.
        for (const auto& child : s.brushing.mouth->getChildren()) {
            auto* sprite = dynamic_cast<const mx::Sprite*>(child.get());
            for (const char* file : kDirtFiles) {
                if (sprite && sprite->getTextureFile() == file) {
                    s.dirtSpots.push_back(sprite);
                }
            }
        }
    }
    return s;
}

void planBrushRinseAndDry(Plan& plan, const BrushingScene& s, const Nodes& alsoStill) {
    // The lambdas below copy this list and the scene, because they run after this function has
    // returned.
    Nodes still = s.tools();
    still.insert(still.end(), alsoStill.begin(), alsoStill.end());
    plan.doing("brushing the teeth");
    plan.waitUntil([still] { return ready(still); });
    plan.useTool(
        s.brush, nullptr, s.toolsBut(s.brush), [s] { return s.mouthTarget(); }, kBrushMoves);
    plan.doing("rinsing the foam with the hose");
    plan.waitUntil([still] { return ready(still); });
    plan.useTool(
        s.hose, nullptr, s.toolsBut(s.hose), [s] { return boxCentre(s.foam); }, kRinseMoves);
    plan.doing("sucking the water out");
    plan.waitUntil([still] { return ready(still); });
    // The water is sucked out on the first move over it; the screen then goes on by
    // itself.
    plan.useTool(
        s.suction, nullptr, s.toolsBut(s.suction), [s] { return boxCentre(s.drool); }, 1);
}

void planCleaning(Plan& plan, const BrushingScene& s) {
    planBrushRinseAndDry(plan, s);
}

void planBleaching(Plan& plan, const BleachingScene& s) {
    // Plain pointers are copied out so that the lambdas capture just the nodes they use, not a
    // reference to `s`, which may be gone by then.
    mx::Node* mouth = s.brushing.mouth;
    mx::Node* character = s.brushing.character;
    mx::Node* remover = s.remover;
    mx::Node* machine = s.machine;

    // The remover: one move over each spot scrapes it; letting go ends the stage.
    plan.doing("scraping the green dirt off");
    plan.waitUntil([remover] { return ready({remover}); });
    // One finger holds the remover across all the spots; lifting it between them would end the
    // stage early.
    Finger& scraper = plan.pickUp(remover, nullptr, {});
    for (const mx::Node* spot : s.dirtSpots) {
        plan.moveOver(
            scraper, [mouth, spot] { return rectangleACentre(mouth, spot); }, 1);
    }
    plan.letGo(scraper);

    // The remover is passed along so that brushing waits until it has come to rest after being let
    // go.
    planBrushRinseAndDry(plan, s.brushing, {remover});

    // The machine's light on the mouth; the bleaching runs with touch off, so the finger
    // can be lifted at once.
    plan.doing("bleaching the teeth");
    plan.waitUntil([machine] { return ready({machine}); });
    plan.useTool(
        machine, s.light, s.brushing.tools(),
        [character, mouth] { return rectangleACentre(character, mouth); }, 1);
    // Both conditions are needed: the new picture shows that the bleaching is done, but a touch
    // sent while the screen still has touch off would be lost.
    plan.waitUntil([machine] {
        auto* sprite = dynamic_cast<const mx::Sprite*>(machine);
        return sprite && sprite->getTextureFile() == kBleachedMachine && screenTakesTouches();
    });
    // White teeth: a touch anywhere leads on to the drilling screen.
    plan.doing("touching the white teeth to go on");
    // The point is worked out when the touch is sent, from the window size at that moment: 768 by
    // 1024 gives (614.4, 614.4). Both the press and the release use it, so the finger does not
    // move.
    auto leaveAt = [] {
        const mx::Size win = mx::Director::get().getWinSize();
        return mx::Vec2{kLeaveTouch.x * win.width, kLeaveTouch.y * win.height};
    };
    plan.then([leaveAt] {
        touchAt(mx::TouchPhase::Began, leaveAt());
        return true;
    });
    plan.then([leaveAt] {
        touchAt(mx::TouchPhase::Ended, leaveAt());
        return true;
    });
}

}  // namespace molarix::play
