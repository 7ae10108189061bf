// CleanBrace: the cleaning visit. The teeth carry infection spots; the player brushes
// foam onto them, sprays it away with the hose and sucks the water out, in that
// order. Then the tools slide away and the drilling screen follows.
#pragma once

#include <memory>
#include <string>

#include "game/treatment/BrushingTools.h"

namespace molarix {

class CleanBrace : public BrushingTools {
  public:
    enum class Stage {
        ToolsIn = 1,   // the tools come in and are worked with
        ToolsOut = 2,  // all three are done: the tools leave
    };

    static mx::ScenePtr scene();
    static std::shared_ptr<CleanBrace> create();
    CleanBrace();
    std::string className() const override { return "CleanBrace"; }

    void creatGameScreen() override;
    // Brings the tools in, or takes them out, by the stage.
    void toolsMoveIn();
    // The delayed advertising call; this screen has nothing to advertise.
    void callAd() { callAdd(); }
    void replace();

    Stage toolPhase() const { return Stage(stage() + 1); }

  protected:
    void brushingFinished() override;
    mx::Vec2 particleSlotPosition(int slot) const override;
};

}  // namespace molarix
