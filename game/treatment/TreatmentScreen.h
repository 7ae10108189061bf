// TreatmentScreen: the skeleton every visit screen is built on. Creation with its
// analytics message, settings overlay and ad call; the patient portrait with its
// blinking eyes above the tray; the tool table (picking tools up in their turn, with
// a bounce for a tool whose turn has not come; dragging them over their targets;
// letting go and sending them home); the stages; the completion sparkle with its slot
// chain; leaving for the next screen; and the back key to the title screen. A screen
// passes its row of the values table and declares its tools and its stages.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/core/Menu.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/Sprite.h"
#include "game/layout/helping.h"
#include "game/shell/ScreenFactory.h"
#include "game/treatment/ParticleSlots.h"
#include "game/treatment/ScreenValues.h"
#include "game/treatment/Stages.h"
#include "game/treatment/ToolTable.h"

namespace molarix {

class Settings;

// An invisible hit sprite at a tool's working end: its place in fractions of the
// tool's picture, its scale as factors of the layout scale, and its z-order.
struct TipPlace {
    mx::Vec2 at;
    float scaleX;
    float scaleY;
    int z;
};

class TreatmentScreen : public mx::Layer {
  public:
    // Creation in the skeleton's order; false only when the layer cannot start.
    bool init() override;
    void keyBackClicked() override;
    void onTouchesBegan(const mx::Touches& touches) override;
    void onTouchesMoved(const mx::Touches& touches) override;
    void onTouchesEnded(const mx::Touches& touches) override;

    // Builds the screen; run once from init().
    virtual void creatGameScreen() = 0;
    // Places pupils, irises and the closed eyes for the patient.
    void setCharacterItem();
    void eyeMovementsShut();
    void eyeMovementsOpen();
    // Switches touch handling on and ends its own repeating timer.
    void enableMainTouch();
    // Touch off, a move home lasting returnDuration(), 0.2 s, then enableMainTouch.
    virtual void moveBackSprite(mx::Sprite* sprite, mx::Vec2 point);
    // The completion sparkle over the tray slot that the slot chain selects.
    void toolParticle();
    // The delayed advertising call.
    void callAdd();

    // How long a tool takes to come home from `from`: |(x + y) / 2700| seconds.
    static float returnDuration(mx::Vec2 from);

    // ---- read access for the driver and the tests ----
    mx::Sprite* heldTool() const { return heldTool_; }
    mx::Vec2 heldToolHome() const { return heldToolHome_; }
    bool eyesShut() const { return eyesShut_; }
    int characterNumber() const { return characterNumber_; }
    int mouthImageNumber() const { return mouthImageNumber_; }
    mx::Sprite* character() const { return character_; }
    mx::Sprite* mouth() const { return mouth_; }
    mx::Sprite* tray() const { return tray_; }
    mx::Sprite* eyeClose() const { return eyeClose_; }
    const treatment::ScreenValues& values() const { return values_; }
    // The tool table, in the order the tools were added.
    const std::deque<treatment::Tool>& tools() const { return tools_; }
    // The index of the running stage (< 0 before the first).
    int stage() const { return stage_; }
    // The timer key of a step of the running stage.
    std::string stageKey(const char* step) const;

  protected:
    explicit TreatmentScreen(const treatment::ScreenValues& values);

    // A file name with a number in it, e.g. numbered("mouth-%d.png", 3).
    static std::string numbered(const char* pattern, int number);

    // ---- the screen's touch work, first touch only; after each, the stage's done
    // test is asked. By default: a new touch sends a held tool home and picks up the
    // touched tool whose turn it is; a move drags the held tool; an end lets go. ----
    virtual void pickUp(mx::Vec2 point);
    virtual void drag(mx::Vec2 point);
    virtual void release();
    // Where the sparkle of `slot` goes.
    virtual mx::Vec2 particleSlotPosition(int /*slot*/) const { return {}; }

    // ---- building blocks ----
    // "characerSelect" and the patient's mouth key.
    void readPatient();
    // The room's background and the tray standing on the bottom edge.
    void buildRoom();
    // Background, tray, portrait and mouth, then setCharacterItem().
    void buildPortrait(const std::string& mouthFile);
    // A sprite scaled for the window and added to `parent`.
    mx::Sprite* addScaledSprite(mx::Node* parent, const std::string& file, int z, mx::Vec2 at);
    // An invisible hit sprite on `tool`.
    mx::Sprite* addTip(mx::Sprite* tool, const TipPlace& place);
    // Blinking with the screen's period, and the first stage.
    void startBlinkingAndTools();
    // The tray's position plus fractions of its width and height.
    mx::Vec2 trayPoint(float fx, float fy) const;
    // The height of the tray's rim on the screen (its picture is clear above it).
    float trayRim() const;

    // ---- timers and moves ----
    void after(std::string_view key, float delay, std::function<void()> fn);
    void every(std::string_view key, float interval, std::function<void()> fn);
    // enableMainTouch on a repeating timer: touch comes on once, `interval` from now.
    void armEnableMainTouch(float interval);
    // Shows the sprite and moves it to `to`.
    void slideTo(mx::Sprite* sprite, mx::Vec2 to, float duration);

    // ---- the tool table ----
    // Adds a tool's record; the reference stays valid for the screen's lifetime.
    treatment::Tool& addTool(treatment::Tool tool);
    // The held tool's record, or null.
    treatment::Tool* heldRecord();
    bool isTouchable(const mx::Node* tool, mx::Vec2 point) const;
    // The touched tool whose turn has come and that is ready, or null. A touched tool
    // whose turn has not come picks nothing and bounces the tool whose turn it is.
    // When several are touched, the last in the table wins.
    treatment::Tool* toolAt(mx::Vec2 point);
    void bounce(mx::Node* node);
    void hold(treatment::Tool& tool);
    // The held tool follows the finger and works on its targets.
    void dragHeldTool(mx::Vec2 point);
    // Sends the held tool home and lets go of it, the same whether its finger was
    // lifted or a new touch began while it was held.
    void returnHeldTool();

    // ---- stages ----
    void defineStages(std::vector<treatment::Stage> stages);
    // Makes `index` the running stage and starts its entry steps.
    void goToStage(int index);
    // Goes to the next stage if the running stage's done test holds now; `touchEnded`
    // tells whether a touch has just ended. Returns whether the stage changed.
    bool checkStage(bool touchEnded = false);
    // A timer of the running stage.
    void stageAfter(const char* step, float delay, std::function<void()> fn);

    // finishFlurry, then the screen that follows this one, at once.
    void leaveForNextScreen();

    // ---- the forward button, on the screens that leave by it ----
    // The button in its menu, both hidden, in the reference layout's upper right.
    void createForwardButton();
    // Shows the button, with its jelly every 2.0 s.
    void showForwardButton();
    // The jelly on the forward button.
    void completeAnim();
    // The button's press: a click and the next screen.
    virtual void nextButton();
    mx::MenuItemImage* forwardButton_ = nullptr;
    mx::Menu* forwardMenu_ = nullptr;

    const treatment::ScreenValues& values_;
    std::shared_ptr<helping> helper_;
    mx::Size winSize_;
    Settings* settingsOverlay_ = nullptr;
    int characterNumber_ = 0;
    int mouthImageNumber_ = 0;
    bool eyesShut_ = true;
    mx::Sprite* heldTool_ = nullptr;
    mx::Vec2 heldToolHome_;
    mx::Sprite* background_ = nullptr;
    mx::Sprite* tray_ = nullptr;
    mx::Sprite* character_ = nullptr;
    mx::Sprite* pupilLeft_ = nullptr;
    mx::Sprite* pupilRight_ = nullptr;
    mx::Sprite* irisLeft_ = nullptr;
    mx::Sprite* irisRight_ = nullptr;
    mx::Sprite* eyeClose_ = nullptr;
    mx::Sprite* mouth_ = nullptr;
    std::weak_ptr<mx::ParticleSystem> doneParticle_;
    treatment::ParticleSlots particleSlot_;

  private:
    std::deque<treatment::Tool> tools_;
    std::vector<treatment::Stage> stages_;
    int stage_ = -1;
};

}  // namespace molarix
