// Menu and MenuItemImage: image buttons. A touch that begins on a shown, enabled
// item of a shown menu belongs to that menu (layers do not see it); the item shows
// its pressed picture while the finger stays on it and calls back when the finger
// is lifted on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"

namespace mx {

class MenuItem;
using MenuCallback = std::function<void(MenuItem* sender)>;

class MenuItem : public Node {
  public:
    const char* kind() const override { return "MenuItem"; }
    void setCallback(MenuCallback cb) { callback_ = std::move(cb); }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    // Calls the callback (the node is kept alive meanwhile).
    void activate();
    // The normal picture's file (for the automation driver).
    virtual std::string normalFile() const { return {}; }

  private:
    MenuCallback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class MenuItemImage : public MenuItem {
  public:
    static std::shared_ptr<MenuItemImage> create(const std::string& normalFile,
                                                 const std::string& selectedFile, MenuCallback cb);
    MenuItemImage();
    // Swaps the normal picture; the pressed one stays.
    void setNormalImage(const std::string& file);
    void setSelectedImage(const std::string& file);
    std::string normalFile() const override;
    Sprite* normalImage() const { return normal_; }
    Sprite* selectedImage() const { return selectedSprite_; }
    void selected() override;
    void unselected() override;

  private:
    void showCurrent();
    void layoutImages();
    Sprite* normal_ = nullptr;
    Sprite* selectedSprite_ = nullptr;
};

class Menu : public Layer {
  public:
    // An empty menu at the origin, the size of the window.
    static std::shared_ptr<Menu> create();
    Menu();
    const char* kind() const override { return "Menu"; }
    // A disabled menu takes no touches.
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // Touch tracking, called by the director's dispatch. `began` returns true when
    // the menu takes the touch.
    bool touchBegan(const Touch& t);
    void touchMoved(const Touch& t);
    void touchEnded(const Touch& t);
    // Forgets the tracked touch (its end was lost) without calling back.
    void touchCancelled();
    bool isTracking() const { return trackedId_ >= 0; }

  private:
    MenuItem* itemAt(Vec2 screenPoint) const;
    bool enabled_ = true;
    int trackedId_ = -1;
    std::weak_ptr<Node> selectedItem_;
};

}  // namespace mx
