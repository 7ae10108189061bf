// DrillBrace: the drilling visit. Eight infection spots of three kinds sit on the
// teeth; the drill bores out three cavities, the injection draws two swollen spots out
// (working each on its own while touch is off), and the laser burns three green spots
// away, in that order. While a tool is held the patient zooms in and a hint shows what
// to do. When the last green spot is gone the forward button leads to the braces.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "game/treatment/TreatmentScreen.h"

namespace molarix {

class DrillBrace : public TreatmentScreen {
  public:
    // The stages, in order.
    enum class Stage {
        Drill = 0,      // the tools come in; drill the three cavities
        Injection = 1,  // draw out the two swollen spots
        Laser = 2,      // burn away the three green spots
        Done = 3,       // the forward button leads on
    };
    static constexpr int kDrillSpots = 3;
    static constexpr int kInjectionSpots = 2;
    static constexpr int kLaserSpots = 3;
    static constexpr int kLaserStrength = 255;

    static mx::ScenePtr scene();
    static std::shared_ptr<DrillBrace> create();
    DrillBrace();
    std::string className() const override { return "DrillBrace"; }

    void creatGameScreen() override;
    // Stage 1 brings all three tools in; stage 2 brings the injection back.
    void toolsMoveIn();
    // Sends the held tool to its own tray place, whatever `point`.
    void moveBackSprite(mx::Sprite* sprite, mx::Vec2 point) override;
    void drillBitRotateOn();
    void drillBitRotateOff();
    void drillToPosition(mx::Sprite* spot);
    void drillObjScale(mx::Sprite* spot);
    void injectionSuck(mx::Sprite* spot);
    void injectionToPosition(mx::Sprite* spot);
    void injectionMoveOut(mx::Sprite* spot);
    void injectionPos();
    void characterScaleIn();
    void characterScaleOut();

    // ---- read access for the driver and the tests ----
    Stage drillingStage() const { return Stage(stage()); }
    int toolPhase() const { return toolPhase_; }
    bool drillReady() const { return drillReady_; }
    bool injectionReady() const { return injectionReady_; }
    bool laserReady() const { return laserReady_; }
    bool drillDone() const { return drillDone_; }
    bool injectionDone() const { return injectionDone_; }
    int laserCounter(int spot) const { return laserCounter_[size_t(spot)]; }
    bool laserSpotDone(int spot) const { return laserSpotDone_[size_t(spot)]; }
    float characterScale() const { return characterScale_; }
    mx::Sprite* drill() const { return drill_; }
    mx::Sprite* injection() const { return injection_; }
    mx::Sprite* laser() const { return laser_; }
    mx::Sprite* toolHint() const { return toolHint_; }
    mx::Sprite* drillSpot(int i) const { return drillSpots_[size_t(i)]; }
    mx::Sprite* injectionSpot(int i) const { return injectionSpots_[size_t(i)]; }
    mx::Sprite* laserSpot(int i) const { return laserSpots_[size_t(i)]; }
    mx::MenuItemImage* forwardButton() const { return forwardButton_; }

  protected:
    void pickUp(mx::Vec2 point) override;
    void release() override;
    mx::Vec2 particleSlotPosition(int slot) const override;

  private:
    void createTools();
    void createSpots();
    void showHint(const char* file);
    bool allSet(const bool* flags, int count) const;
    void drillSpotHit(int spot);
    void laserSpotHit(int spot);

    int toolPhase_ = 1;
    mx::Sprite* drill_ = nullptr;
    mx::Sprite* drillTip_ = nullptr;
    mx::Sprite* injection_ = nullptr;
    mx::Sprite* injectionTip_ = nullptr;
    mx::Sprite* laser_ = nullptr;
    mx::Sprite* laserTip_ = nullptr;
    std::array<mx::Sprite*, kDrillSpots> drillSpots_{};
    std::array<mx::Sprite*, kInjectionSpots> injectionSpots_{};
    std::array<mx::Sprite*, kLaserSpots> laserSpots_{};
    std::array<bool, kDrillSpots> drillSpotHit_{};
    std::array<bool, kInjectionSpots> injectionSpotHit_{};
    std::array<int, kLaserSpots> laserCounter_{};
    std::array<bool, kLaserSpots> laserSpotDone_{};
    bool drillReady_ = true;
    bool injectionReady_ = false;
    bool laserReady_ = false;
    bool drillDone_ = false;
    bool injectionDone_ = false;
    mx::Sprite* toolHint_ = nullptr;
    float characterScale_ = 1.0f;
    treatment::Tool* drillTool_ = nullptr;
    treatment::Tool* injectionTool_ = nullptr;
    treatment::Tool* laserTool_ = nullptr;
};

}  // namespace molarix
