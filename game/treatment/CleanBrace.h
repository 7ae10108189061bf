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
    void toolsMoveIn() override;
    // The delayed advertising call; this screen has nothing to advertise.
    void callAd() { callAdd(); }
    void replace();

    Stage toolPhase() const { return toolPhase_; }

  protected:
    void pickUp(mx::Vec2 point) override;
    void drag(mx::Vec2 point) override;
    void release() override;
    void brushingFinished() override;
    mx::Vec2 particleSlotPosition(int slot) const override;

  private:
    Stage toolPhase_ = Stage::ToolsIn;
};

}  // namespace molarix
