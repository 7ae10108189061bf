/*
 * Runs menu buttons from touch to callback. A menu follows one touch at a time through trackedId_
 * and remembers the pressed item in selectedItem_, a weak reference, so an item removed in
 * mid-touch is simply forgotten. touchBegan() picks an item, touchMoved() shifts the pressed state
 * as the finger slides, and touchEnded() activates the item if the finger is still on it.
 * MenuItemImage shows that state by switching between two child sprites.
 */
#include "engine/core/Menu.h"

#include "engine/core/Director.h"

namespace mx {

void MenuItem::activate() {
    // The callback may remove the item or replace the scene: keep both alive.
    auto self = shared_from_this();
    MenuCallback cb = callback_;
    if (cb) {
        cb(this);
    }
}

std::shared_ptr<MenuItemImage> MenuItemImage::create(const std::string& normalFile,
                                                     const std::string& selectedFile,
                                                     MenuCallback cb) {
    auto item = make<MenuItemImage>();
    item->setNormalImage(normalFile);
    if (!selectedFile.empty()) {
        item->setSelectedImage(selectedFile);
    }
    item->setCallback(std::move(cb));
    return item;
}

MenuItemImage::MenuItemImage() {
    setAnchorPoint({0.5f, 0.5f});
}

void MenuItemImage::setNormalImage(const std::string& file) {
    // The sprite is made once and then only changes its texture. The layout runs each time, as a
    // new picture may have another size.
    if (normal_) {
        normal_->setTexture(file);
    } else {
        normal_ = addChild(Sprite::create(file));
    }
    layoutImages();
}

void MenuItemImage::setSelectedImage(const std::string& file) {
    if (selectedSprite_) {
        selectedSprite_->setTexture(file);
    } else {
        selectedSprite_ = addChild(Sprite::create(file));
    }
    layoutImages();
}

std::string MenuItemImage::normalFile() const {
    return normal_ ? normal_->getTextureFile() : std::string();
}

void MenuItemImage::selected() {
    // The base call comes first, because showCurrent() reads isSelected().
    MenuItem::selected();
    showCurrent();
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    showCurrent();
}

// The item is as large as its normal picture; both pictures sit at its centre.
void MenuItemImage::layoutImages() {
    Size size = normal_ ? normal_->getContentSize() : Size();
    setContentSize(size);
    Vec2 centre{size.width / 2, size.height / 2};
    if (normal_) {
        normal_->setPosition(centre);
    }
    if (selectedSprite_) {
        selectedSprite_->setPosition(centre);
    }
    showCurrent();
}

void MenuItemImage::showCurrent() {
    // Without a selected picture the normal one stays visible while pressed.
    bool pressed = isSelected() && selectedSprite_ != nullptr;
    if (normal_) {
        normal_->setVisible(!pressed);
    }
    if (selectedSprite_) {
        selectedSprite_->setVisible(pressed);
    }
}

std::shared_ptr<Menu> Menu::create() {
    auto menu = make<Menu>();
    if (!menu->init()) {
        return nullptr;
    }
    return menu;
}

Menu::Menu() {
    setPosition(0, 0);
    setAnchorPoint({0, 0});
    setCascadeOpacityEnabled(true);
}

MenuItem* Menu::itemAt(Vec2 screenPoint) const {
    const auto& children = getChildren();
    // Topmost first: the last drawn item wins where items overlap.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        // Disabled and hidden items are passed over, so they do not block an enabled one beneath
        // them.
        if (!item || !item->isEnabled() || !item->isShown()) {
            continue;
        }
        // Testing in the item's own space lets the plain rectangle from 0,0 hold for items that
        // are moved, scaled or turned.
        Vec2 local = item->convertToNodeSpace(screenPoint);
        Size s = item->getContentSize();
        if (Rect(0, 0, s.width, s.height).containsPoint(local)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::touchBegan(const Touch& t) {
    if (!enabled_ || !isShown()) {
        return false;
    }
    MenuItem* item = itemAt(t.location);
    if (!item) {
        return false;
    }
    // A newer touch on a button takes the menu from the one it was following: that
    // one is a second finger, or a touch whose end was lost, and would otherwise keep
    // every button of the menu from working.
    if (trackedId_ >= 0) {
        touchCancelled();
    }
    trackedId_ = t.id;
    selectedItem_ = item->shared_from_this();
    item->selected();
    return true;
}

void Menu::touchMoved(const Touch& t) {
    if (t.id != trackedId_) {
        return;
    }
    MenuItem* item = itemAt(t.location);
    auto current = selectedItem_.lock();
    // Also true when both are null, as when the finger moves about off the buttons.
    if (item == current.get()) {
        return;
    }
    if (current) {
        static_cast<MenuItem*>(current.get())->unselected();
    }
    // trackedId_ stays set, so a finger that slides off can come back and press an item again.
    selectedItem_.reset();
    if (item) {
        selectedItem_ = item->shared_from_this();
        item->selected();
    }
}

void Menu::touchEnded(const Touch& t) {
    if (t.id != trackedId_) {
        return;
    }
    // The touch state is cleared before the callback runs, and no member is used after activate(),
    // as the callback may drop this menu.
    trackedId_ = -1;
    auto current = selectedItem_.lock();
    selectedItem_.reset();
    if (!current) {
        return;
    }
    auto* item = static_cast<MenuItem*>(current.get());
    item->unselected();
    // The end point is tested afresh, since it may differ from the last move, and an item disabled
    // or hidden in the meantime is not activated.
    if (itemAt(t.location) == item) {
        item->activate();
    }
}

void Menu::touchCancelled() {
    // Releases the item without activating it; with no touch followed this changes nothing.
    trackedId_ = -1;
    auto current = selectedItem_.lock();
    selectedItem_.reset();
    if (current) {
        static_cast<MenuItem*>(current.get())->unselected();
    }
}

}  // namespace mx
