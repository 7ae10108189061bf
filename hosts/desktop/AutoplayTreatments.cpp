#include "hosts/desktop/AutoplayTreatments.h"

#include <memory>
#include <string>

#include "harness/PlayBrush.h"
#include "harness/PlayDrill.h"
#include "harness/PlayPlan.h"
#include "harness/PlayWire.h"

namespace molarix {
namespace {

// A screen played by one of the harness's plans. Its items are found once, when it
// first plays; when they are not all there nothing is queued, so the bot's patience
// runs out and it reports the screen.
template <class Scene>
class PlanPlayer final : public ScreenPlayer {
  public:
    using Find = Scene (*)();
    using Queue = void (*)(play::Plan&, const Scene&);
    PlanPlayer(Find find, Queue queue) : find_(find), queue_(queue) {}

    void step(double) override {
        if (!planned_) {
            planned_ = true;
            const Scene scene = find_();
            found_ = scene.complete();
            if (found_) {
                queue_(steps_, scene);
            }
        }
        steps_.run();
    }
    std::string doing() const override {
        return planned_ && !found_ ? "the screen's tools were not found" : steps_.current();
    }

  private:
    Find find_;
    Queue queue_;
    play::Plan steps_;
    bool planned_ = false;
    bool found_ = false;
};

template <class Scene>
std::unique_ptr<ScreenPlayer> planned(Scene (*find)(), void (*queue)(play::Plan&, const Scene&)) {
    return std::make_unique<PlanPlayer<Scene>>(find, queue);
}

}  // namespace

std::unique_ptr<ScreenPlayer> makeCleaningPlayer() {
    return planned(&play::findCleaning, &play::planCleaning);
}

std::unique_ptr<ScreenPlayer> makeBrushingPlayer() {
    return planned(&play::findBleaching, &play::planBleaching);
}

std::unique_ptr<ScreenPlayer> makeDrillingPlayer() {
    return planned(&play::findDrilling, &play::planDrilling);
}

std::unique_ptr<ScreenPlayer> makeBracesPlayer() {
    return std::make_unique<BotPlayer<play::WireBot>>();
}

}  // namespace molarix
