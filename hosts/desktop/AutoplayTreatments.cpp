#include "hosts/desktop/AutoplayTreatments.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Sprite.h"
#include "harness/PlayDrill.h"
#include "harness/PlayPlan.h"
#include "harness/PlayWire.h"
#include "harness/Playthrough.h"

namespace molarix {
namespace {

constexpr int kBrushMoves = 200;
constexpr int kRinseMoves = 67;
// Where the touch that leads on after the bleaching goes, as fractions of the window.
constexpr mx::Vec2 kLeaveTouch{0.8f, 0.6f};
const char* const kDirtFiles[] = {"green-drit.png", "green-dirt-2.png"};

using play::Nodes;
using play::ready;

class TreatmentPlayer : public ScreenPlayer {
  public:
    void step(double) override {
        if (!planned_) {
            planned_ = true;
            found_ = plan();
        }
        steps_.run();
    }
    std::string doing() const override {
        return planned_ && !found_ ? "the screen's tools were not found" : steps_.current();
    }

  protected:
    // Queues the visit's steps; false (and nothing queued) when the screen is not as
    // expected, so the bot's patience runs out and it reports the screen.
    virtual bool plan() = 0;

    void waitUntil(std::function<bool()> done) { steps_.waitUntil(std::move(done)); }
    play::Finger& pickUp(mx::Node* tool, mx::Node* tip, Nodes others) {
        return steps_.pickUp(tool, tip, std::move(others));
    }
    void letGo(play::Finger& finger) { steps_.letGo(finger); }
    void useTool(mx::Node* tool, mx::Node* tip, Nodes others, std::function<mx::Vec2()> target,
                 int moves) {
        steps_.useTool(tool, tip, std::move(others), std::move(target), moves);
    }
    void moveOver(play::Finger& finger, std::function<mx::Vec2()> target, int moves) {
        steps_.moveOver(finger, std::move(target), moves);
    }

    // Brush, hose and suction, each once the game is ready for it.
    void brushRinseAndDry(const play::BrushingScene& s, const Nodes& alsoStill) {
        Nodes still = s.tools();
        still.insert(still.end(), alsoStill.begin(), alsoStill.end());
        steps_.doing("brushing the teeth");
        waitUntil([still] { return ready(still); });
        useTool(
            s.brush, nullptr, s.toolsBut(s.brush), [s] { return s.mouthTarget(); }, kBrushMoves);
        steps_.doing("rinsing the foam with the hose");
        waitUntil([still] { return ready(still); });
        useTool(
            s.hose, nullptr, s.toolsBut(s.hose), [s] { return play::boxCentre(s.foam); },
            kRinseMoves);
        steps_.doing("sucking the water out");
        waitUntil([still] { return ready(still); });
        // The water is sucked out on the first move over it; the screen then goes on
        // by itself.
        useTool(
            s.suction, nullptr, s.toolsBut(s.suction), [s] { return play::boxCentre(s.drool); }, 1);
    }

    play::Plan steps_;

  private:
    bool planned_ = false;
    bool found_ = false;
};

class CleaningPlayer final : public TreatmentPlayer {
    bool plan() override {
        const play::Portrait portrait = play::findPortrait();
        const play::BrushingScene s = play::findBrushing(portrait.character, portrait.mouth);
        if (!s.complete()) {
            return false;
        }
        brushRinseAndDry(s, {});
        steps_.doing("waiting for the tools to leave");
        return true;
    }
};

class BrushingPlayer final : public TreatmentPlayer {
    bool plan() override {
        const play::Portrait portrait = play::findPortrait();
        const play::BrushingScene s = play::findBrushing(portrait.character, portrait.mouth);
        mx::Node* remover = play::onlyShowing("green-dirt-remover.png");
        mx::Node* machine = play::onlyShowing("bleaching-machine-tray.png");
        mx::Node* light =
            machine ? play::childShowing(machine, "bleaching-machine-lite.png") : nullptr;
        if (!s.complete() || !remover || !light) {
            return false;
        }
        Nodes spots;
        for (const auto& child : s.mouth->getChildren()) {
            auto* sprite = dynamic_cast<const mx::Sprite*>(child.get());
            for (const char* file : kDirtFiles) {
                if (sprite && sprite->getTextureFile() == file) {
                    spots.push_back(sprite);
                }
            }
        }
        mx::Node* mouth = s.mouth;
        mx::Node* character = s.character;

        // The remover: one move over each spot scrapes it; letting go ends the stage.
        steps_.doing("scraping the green dirt off");
        waitUntil([remover] { return ready({remover}); });
        play::Finger& scraper = pickUp(remover, nullptr, {});
        for (const mx::Node* spot : spots) {
            moveOver(
                scraper, [mouth, spot] { return play::rectangleACentre(mouth, spot); }, 1);
        }
        letGo(scraper);

        brushRinseAndDry(s, {remover});

        // The machine's light on the mouth; the bleaching runs with touch off, so the
        // finger can be lifted at once.
        steps_.doing("bleaching the teeth");
        waitUntil([machine] { return ready({machine}); });
        useTool(
            machine, light, s.tools(),
            [character, mouth] { return play::rectangleACentre(character, mouth); }, 1);
        waitUntil([machine] {
            auto* sprite = dynamic_cast<const mx::Sprite*>(machine);
            return sprite && sprite->getTextureFile() == "bleaching-machine-green.png" &&
                   play::screenTakesTouches();
        });
        // White teeth: a touch anywhere leads on to the drilling screen.
        steps_.doing("touching the white teeth to go on");
        auto leaveAt = [] {
            const mx::Size win = mx::Director::get().getWinSize();
            return mx::Vec2{kLeaveTouch.x * win.width, kLeaveTouch.y * win.height};
        };
        steps_.then([leaveAt] {
            play::touchAt(mx::TouchPhase::Began, leaveAt());
            return true;
        });
        steps_.then([leaveAt] {
            play::touchAt(mx::TouchPhase::Ended, leaveAt());
            return true;
        });
        steps_.doing("waiting for the tools to leave");
        return true;
    }
};

// The drilling visit by the harness's drilling play.
class DrillingPlayer final : public TreatmentPlayer {
    bool plan() override {
        const play::DrillingScene s = play::findDrilling();
        if (!s.complete()) {
            return false;
        }
        play::planDrilling(steps_, s);
        return true;
    }
};

}  // namespace

std::unique_ptr<ScreenPlayer> makeCleaningPlayer() {
    return std::make_unique<CleaningPlayer>();
}

std::unique_ptr<ScreenPlayer> makeBrushingPlayer() {
    return std::make_unique<BrushingPlayer>();
}

std::unique_ptr<ScreenPlayer> makeDrillingPlayer() {
    return std::make_unique<DrillingPlayer>();
}

std::unique_ptr<ScreenPlayer> makeBracesPlayer() {
    return std::make_unique<BotPlayer<play::WireBot>>();
}

}  // namespace molarix
