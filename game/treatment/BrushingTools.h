// BrushingTools: the toothbrush, the water hose and the suction tube, shared by the
// cleaning screen and the brushing-and-bleaching screen. The brush builds up foam on
// the teeth, the hose sprays it away and fills the mouth with water, the suction
// draws the water out; in that order. Also places the infection spots on the teeth.
#pragma once

#include <array>
#include <memory>

#include "engine/core/ParticleSystem.h"
#include "game/treatment/TreatmentScreen.h"

namespace molarix {

class BrushingTools : public TreatmentScreen {
  public:
    void brushMoveIn();
    void waterMoveIn();
    void suckMoveIn();
    // Draws one of the three spot layouts, stores it under "rand" and places the spots.
    void bleechedGameScreen();
    void waterSprayParticle();
    void suckWaterMoveToPosition();
    void suckDrool();
    void suckMoveOut();

    // ---- read access for the driver and the tests ----
    int brushCounter() const { return brushCounter_; }
    int waterCounter() const { return waterCounter_; }
    bool brushDone() const { return brushDone_; }
    bool waterDone() const { return waterDone_; }
    bool suctionDone() const { return suctionDone_; }
    mx::Sprite* brush() const { return brush_; }
    mx::Sprite* waterHose() const { return waterHose_; }
    mx::Sprite* suction() const { return suction_; }
    mx::Sprite* foam() const { return foam_; }
    mx::Sprite* drool() const { return drool_; }

  protected:
    // `sparkleDelay`: how long after a tool is done its sparkle comes (0: at once).
    BrushingTools(const treatment::ScreenValues& values, float sparkleDelay);

    // Brush with its tip, foam, hose, drool, suction and the hose's and suction's
    // tips, and their records in the tool table: they take turns as `group`.
    void createBrushingTools(int group);
    // The three move-ins at their times.
    void scheduleBrushingToolsIn();
    // Brush down out of the window, hose and suction to `farFactor` times their y.
    void moveBrushingToolsOut(float farFactor);
    // All three tools are done (called from suckMoveOut).
    virtual void brushingFinished() = 0;

    mx::Sprite* brush_ = nullptr;
    mx::Sprite* brushTip_ = nullptr;
    mx::Sprite* waterHose_ = nullptr;
    mx::Sprite* hoseNozzle_ = nullptr;
    mx::Sprite* suction_ = nullptr;
    mx::Sprite* suctionTip_ = nullptr;
    mx::Sprite* foam_ = nullptr;
    mx::Sprite* drool_ = nullptr;
    std::weak_ptr<mx::ParticleSystem> sprayParticle_;
    int brushCounter_ = 0;
    int waterCounter_ = 0;
    bool brushDone_ = false;
    bool waterDone_ = false;
    bool suctionDone_ = false;
    bool sprayActive_ = false;
    std::array<mx::Sprite*, 8> infectionSprites_{};
    treatment::Tool* brushTool_ = nullptr;
    treatment::Tool* hoseTool_ = nullptr;
    treatment::Tool* suctionTool_ = nullptr;

  private:
    void brushed();
    void rinsed();
    void removeSpray();
    void completionSparkle();
    bool belowFollowLimit(const mx::Node* tool) const;

    float sparkleDelay_;
};

}  // namespace molarix
