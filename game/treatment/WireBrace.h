// WireBrace: the visit on which the braces are fitted, on a close-up of the teeth.
// Four clips go to the corners of the mouth, one after the other; the glue tube puts
// glue on each tooth and the hook tool a hook on it; the upper wire and then the
// lower one are laid over the teeth; the weld tool fixes a holder on each tooth; then
// the forward button leads to the final screen. A tooth is done by a single touch
// of the tool's tip; which teeth must be done depends on the mouth.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/core/Menu.h"
#include "game/treatment/TreatmentScreen.h"
#include "game/treatment/WireBraceTables.h"

namespace molarix {

class WireBrace : public TreatmentScreen {
  public:
    enum class Stage {
        Clips = 1,         // the four clips, in order
        GlueAndHooks = 2,  // glue on every tooth, then a hook on every tooth
        Wires = 3,         // the upper wire, then the lower one
        Welding = 4,       // a holder on every tooth
        Finished = 5,      // the forward button is shown
    };

    static mx::ScenePtr scene();
    static std::shared_ptr<WireBrace> create();
    WireBrace();
    std::string className() const override { return "WireBrace"; }

    void creatGameScreen() override;
    // Brings in the items of the running stage.
    void toolsMoveIn();
    // Back home in 0.5 s; touch comes back 0.2 s after. A fitted clip or a laid wire
    // stays where it is.
    void moveBackSprite(mx::Sprite* sprite, mx::Vec2 point) override;
    void createSprites();
    void mouthItemSet();
    void glueFix(mx::Sprite* spot);
    void glueFixOpactiy(mx::Sprite* spot);
    void weldFix(mx::Sprite* hook);
    void ballFix(mx::Sprite* holder);
    void glueRemove();
    void hookRemove();
    void weldRemove();
    void mouthCheckScreenChange();
    void completeAnim();
    void nextButton() override;

    // ---- read access for the driver and the tests ----
    Stage fittingStage() const { return Stage(stage() + 1); }
    // The clip being dragged, or null.
    mx::Sprite* heldClip() const;
    bool clipPlaced(int clip) const { return clipPlaced_.at(size_t(clip)); }
    bool glued(int slot) const { return glued_.at(size_t(slot)); }
    bool hooked(int slot) const { return hooked_.at(size_t(slot)); }
    bool welded(int slot) const { return welded_.at(size_t(slot)); }
    bool glueDone() const { return glueDone_; }
    bool hooksDone() const { return hooksDone_; }
    bool weldDone() const { return weldDone_; }
    bool upperWirePlaced() const { return upperWirePlaced_; }
    bool lowerWirePlaced() const { return lowerWirePlaced_; }
    mx::Vec2 mouthCentre() const { return mouthCentre_; }
    mx::Sprite* clip(int k) const { return clips_.at(size_t(k)); }
    mx::Sprite* fittedClip(int k) const { return fittedClips_.at(size_t(k)); }
    mx::Sprite* glueOverlay() const { return glueOverlay_; }
    mx::Sprite* glueSpot(int slot) const { return glueSpots_.at(size_t(slot)); }
    mx::Sprite* hook(int slot) const { return hooks_.at(size_t(slot)); }
    mx::Sprite* holder(int slot) const { return hookHolders_.at(size_t(slot)); }
    mx::Sprite* glueTool() const { return glueTool_; }
    mx::Sprite* hookTool() const { return hookTool_; }
    mx::Sprite* weldTool() const { return weldTool_; }
    mx::Sprite* upperWire() const { return upperWire_; }
    mx::Sprite* lowerWire() const { return lowerWire_; }
    mx::Sprite* toolHint() const { return toolHint_; }
    mx::MenuItemImage* forwardButton() const { return forwardButton_; }
    // The place in the tray an item returns to.
    mx::Vec2 homePoint(const mx::Sprite* item) const;

  protected:
    void release() override;
    mx::Vec2 particleSlotPosition(int slot) const override;

  private:
    using Slots = std::array<mx::Sprite*, wire::kSlotCount>;
    using SlotFlags = std::array<bool, wire::kSlotCount>;

    mx::Vec2 pointOn(const wire::Place& place) const;
    // How much larger than its usual scale the close-up is drawn, for teeth of this
    // width at the usual scale.
    float closeUpZoom(float teethWidth) const;
    // A sprite that sits on the teeth: scaled with the close-up.
    mx::Sprite* addOnTeeth(const std::string& file, int z, mx::Vec2 at);
    mx::Sprite* addSlotTool(const wire::SlotToolRow& row, mx::Sprite** tip);
    void addTools();
    // A record for a tool that works the marks of every slot not yet done.
    treatment::Tool& addSlotWork(mx::Sprite* tool, mx::Sprite* tip, int group, const bool* done,
                                 std::function<bool()> ready, const char* hint, const Slots& marks,
                                 SlotFlags& worked, void (WireBrace::*fix)(mx::Sprite*));
    treatment::Tool& addWire(mx::Sprite* wire, const wire::WireRow& row, int group, bool& placed,
                             std::function<bool()> ready);
    void slideHome(treatment::Tool& tool, mx::Vec2 trayFraction);
    void moveAway(mx::Sprite* tool, mx::Vec2 to, const char* removeTimer,
                  void (WireBrace::*remove)());
    // A fitted clip or a laid wire: it no longer moves.
    bool staysPut(const mx::Sprite* item) const;
    bool allRequired(const SlotFlags& done) const;
    void pauseTouch();

    mx::Vec2 mouthCentre_;
    float zoom_ = 1;  // the close-up's scale against the usual one
    std::array<mx::Sprite*, wire::kClipCount> clips_{};
    std::array<mx::Sprite*, wire::kClipCount> fittedClips_{};
    std::array<bool, wire::kClipCount> clipPlaced_{};
    std::array<treatment::Tool*, wire::kClipCount> clipTools_{};
    mx::Sprite* glueOverlay_ = nullptr;
    Slots glueSpots_{};
    Slots hooks_{};
    Slots hookHolders_{};
    SlotFlags glued_{};
    SlotFlags hooked_{};
    SlotFlags welded_{};
    mx::Sprite* glueTool_ = nullptr;
    mx::Sprite* hookTool_ = nullptr;
    mx::Sprite* weldTool_ = nullptr;
    mx::Sprite* glueTip_ = nullptr;
    mx::Sprite* hookTip_ = nullptr;
    mx::Sprite* weldTip_ = nullptr;
    mx::Sprite* upperWire_ = nullptr;
    mx::Sprite* lowerWire_ = nullptr;
    treatment::Tool* glueRecord_ = nullptr;
    treatment::Tool* hookRecord_ = nullptr;
    treatment::Tool* upperRecord_ = nullptr;
    treatment::Tool* lowerRecord_ = nullptr;
    treatment::Tool* weldRecord_ = nullptr;
    bool upperWirePlaced_ = false;
    bool lowerWirePlaced_ = false;
    bool glueDone_ = false;
    bool hooksDone_ = false;
    bool weldDone_ = false;
    mx::Sprite* toolHint_ = nullptr;
    mx::Menu* forwardMenu_ = nullptr;
    mx::MenuItemImage* forwardButton_ = nullptr;
};

}  // namespace molarix
