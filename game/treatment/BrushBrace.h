// BrushBrace: the first visit after the diagnosis. The player scrapes four spots of
// green dirt off the teeth, brushes, rinses and dries them as on the cleaning screen,
// then holds the bleaching machine over the mouth until its light has blinked four
// times: the teeth turn white and the infection spots for the drilling screen appear.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "game/treatment/BrushingTools.h"

namespace molarix {

class BrushBrace : public BrushingTools {
  public:
    enum class Stage {
        Remover = 1,    // scrape the four dirt spots
        Brushing = 2,   // brush, rinse, suck
        Bleaching = 3,  // hold the machine's light over the mouth
        Leaving = 4,    // bleached: the next touch leads on
    };

    static mx::ScenePtr scene();
    static std::shared_ptr<BrushBrace> create();
    BrushBrace();
    std::string className() const override { return "BrushBrace"; }

    void creatGameScreen() override;
    // Brings in or takes out the tools of the stage.
    void toolsMoveIn();
    // Sends a tool to its own tray place, whatever `point`; once bleached, leaves.
    void moveBackSprite(mx::Sprite* sprite, mx::Vec2 point) override;
    void fungusInPosition(mx::Sprite* dirt);
    void fungMoveOut();
    void bleechMoveToPosition();
    void lightVisible();
    void lightOff();
    void lightOn();
    void lightChecking();
    void touchTrue();
    void completeAnimation();
    void createParticleAtPosition(mx::Vec2 point);
    void replace();

    Stage toolPhase() const { return Stage(stage() + 1); }
    int lightBlinks() const { return lightBlinks_; }
    mx::Sprite* dirtRemover() const { return dirtRemover_; }
    mx::Sprite* bleachingMachine() const { return bleachingMachine_; }

  protected:
    void pickUp(mx::Vec2 point) override;
    void brushingFinished() override;
    mx::Vec2 particleSlotPosition(int slot) const override;

  private:
    void defineBrushingStages();
    void createRemoverAndMachine();
    void showBleachedTeeth();
    bool allDirtRemoved() const;
    bool bleached() const { return toolPhase() == Stage::Leaving; }

    mx::Sprite* dirtRemover_ = nullptr;
    mx::Sprite* removerTip_ = nullptr;
    std::array<mx::Sprite*, 4> greenDirt_{};
    std::array<bool, 4> dirtRemoved_{};
    mx::Sprite* bleachingMachine_ = nullptr;
    mx::Sprite* bleachLight_ = nullptr;
    int lightBlinks_ = 0;
    // Set when the machine reaches the mouth: the bleaching runs once.
    bool bleachStarted_ = false;
    treatment::Tool* removerTool_ = nullptr;
    treatment::Tool* machineTool_ = nullptr;
    mx::Vec2 mouthWorldPosition_;
};

}  // namespace molarix
