/*
 * Plays the drilling screen by touch: findDrilling() collects the tools and the spots on the
 * mouth, and planDrilling() queues drill, injection, laser and the forward button in that order.
 * The three tool stages share one pattern: wait until the tools are ready, pick one up, wait for
 * the zoom to settle, move over the spots, let go. The steps run later than they are queued, so
 * they capture node pointers, which must stay valid until the plan is done.
 */
#include "harness/PlayDrill.h"

#include <string>

#include "engine/core/Sprite.h"

namespace molarix::play {
namespace {

// The order here is also the order in which the cavities are drilled.
const char* const kDrillSpotFiles[] = {"drill-infection.png", "drill-infection-2.png",
                                       "drill-infection-3.png"};
const char* const kInjectionSpotFiles[] = {"injection-dirt1.png", "injection-dirt-2.png"};
constexpr const char* kLaserSpotFile = "laser-green-infection.png";

// The patient zooms in while a tool is held: aim only once it stands still.
void settleZoom(Plan& plan, const DrillingScene& s) {
    // Only the pointer is captured, since the wait runs later and `s` is a reference that may be
    // gone by then.
    mx::Node* character = s.character;
    plan.waitUntil([character] { return character->getNumberOfRunningActions() == 0; });
}

std::function<mx::Vec2()> onSpot(const mx::Node* mouth, const mx::Node* spot) {
    // Gives a function, not a point: the spot moves on the screen as the patient zooms, so a
    // position taken while planning would be out of date.
    return [mouth, spot] { return rectangleACentre(mouth, spot); };
}

}  // namespace

bool DrillingScene::complete() const {
    // Spots that are not found are left out of the lists, not stored as null, so the exact sizes
    // reveal a missing one. An extra laser spot fails the check as well.
    return character && mouth && drill && injection && laser && drillSpots.size() == 3 &&
           injectionSpots.size() == 2 && laserSpots.size() == 3;
}

DrillingScene findDrilling() {
    DrillingScene s;
    const Portrait portrait = findPortrait();
    s.character = portrait.character;
    s.mouth = portrait.mouth;
    s.drill = onlyShowing("drill.png");
    s.injection = onlyShowing("injection1.png");
    s.laser = onlyShowing("lazer.png");
    // Without a mouth there is nowhere to look for spots; the empty lists then make complete()
    // false.
    if (!s.mouth) {
        return s;
    }
    for (const char* file : kDrillSpotFiles) {
        if (mx::Node* spot = childShowing(s.mouth, file)) {
            s.drillSpots.push_back(spot);
        }
    }
    for (const char* file : kInjectionSpotFiles) {
        if (mx::Node* spot = childShowing(s.mouth, file)) {
            s.injectionSpots.push_back(spot);
        }
    }
    // The laser spots all show the same picture, so a lookup that returns a single node would not
    // do; they are kept in the order of the mouth's children.
    for (const auto& child : s.mouth->getChildren()) {
        auto* sprite = dynamic_cast<mx::Sprite*>(child.get());
        if (sprite && sprite->getTextureFile() == kLaserSpotFile) {
            s.laserSpots.push_back(sprite);
        }
    }
    return s;
}

void planDrill(Plan& plan, const DrillingScene& s) {
    plan.doing("drilling the three cavities");
    const Nodes tools = s.tools();
    plan.waitUntil([tools] { return ready(tools); });
    Finger& finger = plan.pickUp(s.drill, nullptr, s.toolsBut(s.drill));
    settleZoom(plan, s);
    // All cavities are drilled in one hold, with a single move over each.
    for (const mx::Node* spot : s.drillSpots) {
        plan.moveOver(finger, onSpot(s.mouth, spot), 1);
    }
    plan.letGo(finger);
}

void planInjection(Plan& plan, const DrillingScene& s, const mx::Node* spot) {
    plan.doing("drawing a swollen spot out with the injection");
    // With several spots this wait also separates the visits: the next one starts only when the
    // previous injection has finished and the tools are ready again.
    const Nodes tools = s.tools();
    plan.waitUntil([tools] { return ready(tools); });
    Finger& finger = plan.pickUp(s.injection, nullptr, s.toolsBut(s.injection));
    settleZoom(plan, s);
    plan.moveOver(finger, onSpot(s.mouth, spot), 1);
    // Touch is off while the injection works: this end is not seen.
    plan.letGo(finger);
}

void planLaser(Plan& plan, const DrillingScene& s, const std::vector<const mx::Node*>& spots,
               int moves) {
    plan.doing("burning the green spots away with the laser");
    const Nodes tools = s.tools();
    plan.waitUntil([tools] { return ready(tools); });
    Finger& finger = plan.pickUp(s.laser, nullptr, s.toolsBut(s.laser));
    settleZoom(plan, s);
    for (const mx::Node* spot : spots) {
        // The caller chooses both the spots and the number of moves spent on each, so part of the
        // work can be planned too.
        plan.moveOver(finger, onSpot(s.mouth, spot), moves);
    }
    plan.letGo(finger);
}

void planForward(Plan& plan) {
    plan.doing("pressing the forward button");
    // The button is not part of DrillingScene, so it is looked up at each check and once more for
    // the tap. Finding it is not enough: it must also be shown.
    plan.waitUntil([] {
        mx::Node* button = onlyShowing("forward.png");
        return button && button->isShown();
    });
    plan.tap([] { return onlyShowing("forward.png"); });
}

void planDrilling(Plan& plan, const DrillingScene& s) {
    planDrill(plan, s);
    // Each swollen spot gets its own pick-up and release, unlike the drill and the laser, which
    // treat all their spots in one hold.
    for (const mx::Node* spot : s.injectionSpots) {
        planInjection(plan, s, spot);
    }
    planLaser(plan, s, {s.laserSpots.begin(), s.laserSpots.end()}, kLaserMoves);
    planForward(plan);
}

}  // namespace molarix::play
