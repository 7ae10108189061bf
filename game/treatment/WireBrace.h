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
    void toolsMoveIn() override;
    // Back to the item's own home in 0.5 s, whatever `point`; touch comes back 0.2 s later.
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
    void nextButton();

    // ---- read access for the driver and the tests ----
    Stage fittingStage() const { return fittingStage_; }
    mx::Sprite* heldClip() const { return heldClip_; }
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
    mx::Sprite* glueSpot(int slot) const { return glueSpots_.at(size_t(slot)); }
    mx::Sprite* glueTool() const { return glueTool_; }
    mx::Sprite* hookTool() const { return hookTool_; }
    mx::Sprite* weldTool() const { return weldTool_; }
    mx::Sprite* upperWire() const { return upperWire_; }
    mx::Sprite* lowerWire() const { return lowerWire_; }
    mx::Sprite* toolHint() const { return toolHint_; }
    mx::MenuItemImage* forwardButton() const { return forwardButton_; }
    // Where an item returns to when it is let go.
    mx::Vec2 homePoint(const mx::Sprite* item) const;

  protected:
    void pickUp(mx::Vec2 point) override;
    void drag(mx::Vec2 point) override;
    void release() override;
    mx::Vec2 particleSlotPosition(int slot) const override;

  private:
    // The items that return to a home point of their own.
    enum Item { Clip1, Clip2, Clip3, Clip4, Glue, Hook, UpperWire, LowerWire, Weld, ItemCount };
    using Slots = std::array<mx::Sprite*, wire::kSlotCount>;
    using SlotFlags = std::array<bool, wire::kSlotCount>;

    mx::Vec2 pointOn(const wire::Place& place) const;
    mx::Sprite* addTool(const wire::SlotToolRow& row, mx::Sprite** tip);
    void slideHome(Item item, mx::Vec2 trayFraction);
    void moveAway(mx::Sprite* tool, mx::Vec2 to, const char* removeTimer,
                  void (WireBrace::*remove)());
    mx::Sprite* itemSprite(Item item) const;
    Item itemOf(const mx::Sprite* sprite) const;
    int clipIndex(const mx::Sprite* clip) const;
    bool isWire(const mx::Sprite* sprite) const;
    bool wirePlaced(const mx::Sprite* wire) const;
    void takeUp(mx::Sprite* tool);
    void dragClip(mx::Vec2 point);
    void dragWire(mx::Vec2 point);
    // Moves the tool, shows its hint, and does every slot not yet done whose mark lies
    // in the tip's rectangle.
    void workSlots(mx::Vec2 point, mx::Sprite* tool, mx::Sprite* tip, const char* hint,
                   const Slots& marks, SlotFlags& done, void (WireBrace::*fix)(mx::Sprite*));
    bool allRequired(const SlotFlags& done) const;
    void pauseTouch();
    void goToStage(Stage stage);

    Stage fittingStage_ = Stage::Clips;
    mx::Sprite* heldClip_ = nullptr;
    mx::Vec2 mouthCentre_;
    std::array<mx::Sprite*, wire::kClipCount> clips_{};
    std::array<mx::Sprite*, wire::kClipCount> fittedClips_{};
    std::array<bool, wire::kClipCount> clipPlaced_{};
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
    bool upperWirePlaced_ = false;
    bool lowerWirePlaced_ = false;
    bool glueDone_ = false;
    bool hooksDone_ = false;
    bool weldDone_ = false;
    mx::Sprite* toolHint_ = nullptr;
    mx::Menu* forwardMenu_ = nullptr;
    mx::MenuItemImage* forwardButton_ = nullptr;
    std::array<mx::Vec2, ItemCount> homePoints_{};
};

}  // namespace molarix
