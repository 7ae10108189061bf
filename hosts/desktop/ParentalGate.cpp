/*
 * Shows a panel that asks for a number written in words and lets an address through only when the
 * number is typed correctly. open() picks the question; touch() and digit() then feed single
 * digits to enter(), which closes the gate at the last digit and returns the address for a right
 * answer. Each opening allows one answer. Mistakes are counted across openings and, past a free
 * allowance, set a time before which open() shows a notice instead of the question. The caller
 * supplies the time, so each call has to use the same clock, and it is the caller who acts on the
 * address.
 */
#include "hosts/desktop/ParentalGate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Label.h"
#include "engine/core/RenderList.h"
#include "engine/core/Sprite.h"
#include "hosts/desktop/GateArt.h"

namespace molarix {
namespace {

// The gate's look: the game's pastel palette with dark plum outlines.
constexpr mx::Color4B kDim{24, 20, 40, 165};
constexpr mx::Color4B kPanel{255, 249, 238, 255};
constexpr mx::Color4B kOutline{62, 48, 88, 255};
constexpr mx::Color4B kKey{150, 210, 246, 255};
constexpr mx::Color4B kBack{255, 168, 156, 255};
constexpr mx::Color3B kPressedTint{205, 210, 222};
constexpr mx::Color4B kLip{62, 48, 88, 255};
constexpr mx::Color4B kSlot{255, 255, 255, 255};
constexpr mx::Color3B kInk{62, 48, 88};
constexpr mx::Color3B kAccent{132, 84, 196};

// Layout in units of a 768 x 1024 surface, from the panel's top centre (y down).
constexpr float kPanelWidth = 640, kPanelHeight = 920, kPanelRadius = 56, kBorder = 8;
constexpr float kTitleY = 78, kTitleSize = 46;
constexpr float kPromptY = 142, kPromptSize = 28;
constexpr float kWordsY = 230, kWordsSize = 38, kWordsWidth = 580, kWordsHeight = 100;
constexpr float kSlotY = 340, kSlotWidth = 84, kSlotHeight = 100, kSlotGap = 20, kDigitSize = 60;
// kPadTop is the centre line of the first row of keys, not its upper edge. The rows lie at 466,
// 588, 710 and 832, so the "0" key with its lip ends at 894, inside the 920 of the panel.
constexpr float kPadTop = 466, kKeySize = 110, kColumnStep = 140, kRowStep = 122;
constexpr float kLockedHeight = 420, kLockedTextY = 200;
constexpr float kKeyTextSize = 50, kBackWidth = 132, kBackTextSize = 32, kLipDrop = 7;
constexpr float kPressDrop = 5;

// The pad's keys by row and column (an empty label leaves the place free).
constexpr const char* kPad[4][3] = {
    {"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"Back", "0", ""}};

const char* const kOnes[] = {"zero",    "one",     "two",       "three",    "four",
                             "five",    "six",     "seven",     "eight",    "nine",
                             "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                             "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// The first two places are never read, as numbers below 20 come from kOnes.
const char* const kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                             "fifty", "sixty", "seventy", "eighty", "ninety"};

// Takes 0 to 99: 42 gives "forty-two", 40 gives "forty" and 13 comes straight from kOnes.
std::string belowHundred(int n) {
    if (n < 20) {
        return kOnes[n];
    }
    std::string out = kTens[n / 10];
    if (n % 10 != 0) {
        out += std::string("-") + kOnes[n % 10];
    }
    return out;
}

}  // namespace

std::string numberInWords(int n) {
    // Keeps the table indexes below in range; a number outside 0 to 999 is worded as the nearest
    // limit.
    n = std::clamp(n, 0, 999);
    if (n < 100) {
        return belowHundred(n);
    }
    // 342 becomes "three hundred and forty-two", and 700 just "seven hundred".
    std::string out = std::string(kOnes[n / 100]) + " hundred";
    if (n % 100 != 0) {
        out += " and " + belowHundred(n % 100);
    }
    return out;
}

ParentalGate::ParentalGate(uint64_t seed) : random_(seed) {
}

ParentalGate::~ParentalGate() = default;

void ParentalGate::open(std::string address, mx::Size surface, double now) {
    address_ = std::move(address);
    // The lock is looked at only here. A gate that opened locked keeps its notice after the time
    // has run out, until it is opened again.
    locked_ = now < lockedUntil_;
    // Three-digit numbers, so that the answer takes three keys.
    answer_ = std::uniform_int_distribution<int>(100, 999)(random_);
    question_ = numberInWords(answer_);
    // Closing the gate clears none of this. If digit() closes it while a finger is down, touch()
    // ignores that finger's end, and a pointer left over would block each new touch.
    entry_.clear();
    pointer_.reset();
    pressed_ = -1;
    open_ = true;
    if (!root_ || surface_ != surface) {
        build(surface);
    }
    // Has to follow build(), which makes the labels and leaves this one empty.
    words_->setString(question_);
    asking_->setVisible(!locked_);
    lockedNotice_->setVisible(locked_);
    showEntry();
    showPressed(-1);
}

// The gate's pieces are made once for a surface size; opening it again only changes
// the question and which of its two faces is shown: the question with its number
// pad, or the notice of a locked gate.
void ParentalGate::build(mx::Size surface) {
    surface_ = surface;
    root_ = mx::Node::create();
    // These lists point to nodes of the root just replaced, so they have to be emptied before the
    // new pieces are added.
    keys_.clear();
    slots_.clear();
    texts_.clear();
    // The smaller ratio makes the whole layout fit: a 1536 x 1024 surface gives 1, not 2, and the
    // panel stays centred with more room at the sides.
    const float u = std::min(surface.width / 768, surface.height / 1024);
    unit_ = u;
    // Screen position of a point given from the top centre of a panel `height` tall.
    auto on = [&](float height) {
        // Scene y points up while the layout counts down from the panel's top. On a 768 x 1024
        // surface the large panel's top is at 512 + 460 = 972, so the title at 78 lands at y 894.
        const float top = surface.height / 2 + height * u / 2;
        // Captures by value, because `top` is gone once the outer function returns.
        return [=](float x, float y) { return mx::Vec2(surface.width / 2 + x * u, top - y * u); };
    };
    auto box = [&](mx::Node* parent, float w, float h, float radius, mx::Color4B fill, mx::Vec2 p,
                   float border = kBorder) {
        auto sprite = mx::Sprite::createWithTexture(roundedBox(int(std::lround(w * u)),
                                                               int(std::lround(h * u)), radius * u,
                                                               border * u, fill, kOutline));
        sprite->setPosition(p);
        return parent->addChild(std::move(sprite));
    };
    auto label = [&](mx::Node* parent, const std::string& text, float size, mx::Color3B color,
                     mx::Vec2 p, mx::Size box = {}) {
        auto l = mx::Label::create(text, "bold", size * u, mx::Size(box.width * u, box.height * u),
                                   mx::TextAlign::Center);
        l->setColor(color);
        l->setPosition(p);
        // The tree owns the label; `raw` is a plain pointer for changing its text later and for
        // texts().
        mx::Label* raw = parent->addChild(std::move(l));
        texts_.push_back(raw);
        return raw;
    };
    auto key = [&](mx::Node* parent, const std::string& name, mx::Vec2 c) {
        const bool isBack = name == "Back";
        const float w = isBack ? kBackWidth : kKeySize, h = isBack ? kKeySize * 0.8f : kKeySize;
        const float radius = std::min(w, h) / 2;
        Key k;
        k.label = name;
        k.group = parent;
        k.restY = c.y;
        // The lip is the face's shape set 7 units lower. It stays put while a pressed face sinks 5
        // units, so 2 units of it still show.
        box(parent, w, h, radius, kLip, {c.x, c.y - kLipDrop * u});
        k.face = box(parent, w, h, radius, isBack ? kBack : kKey, c);
        k.text = label(parent, name, isBack ? kBackTextSize : kKeyTextSize, kInk, c);
        // Touches come in view coordinates, so y is flipped here, and the lip counts as part of
        // the key. On a 768 x 1024 surface the "1" key has its centre at (244, 506) in the scene,
        // which gives a touch area at (189, 463), 110 wide and 117 high; the next row starts at
        // 585, so the areas don't overlap.
        k.view = mx::Rect(c.x - w * u / 2, surface.height - c.y - h * u / 2, w * u,
                          h * u + kLipDrop * u);
        keys_.push_back(k);
    };

    auto dim = mx::Sprite::createWithTexture(mx::whiteTexture());
    dim->setScale(surface.width, surface.height);
    dim->setPosition(surface.width / 2, surface.height / 2);
    dim->setColor({kDim.r, kDim.g, kDim.b});
    dim->setOpacity(kDim.a);
    root_->addChild(std::move(dim));

    // The question and the notice are sibling groups that open() shows in turn. Keys of both are
    // in keys_, so each lookup has to check that a key's group is visible.
    asking_ = root_->addChild(mx::Node::create());
    auto at = on(kPanelHeight);
    box(asking_, kPanelWidth, kPanelHeight, kPanelRadius, kPanel, at(0, kPanelHeight / 2));
    label(asking_, "For grown-ups", kTitleSize, kInk, at(0, kTitleY));
    label(asking_, "To go on, type this number:", kPromptSize, kInk, at(0, kPromptY));
    words_ = label(asking_, "", kWordsSize, kAccent, at(0, kWordsY), {kWordsWidth, kWordsHeight});
    for (int i = 0; i < kDigits; ++i) {
        // Centres the row of slots on the panel: three slots get x -104, 0 and 104.
        const float x = (float(i) - float(kDigits - 1) / 2) * (kSlotWidth + kSlotGap);
        box(asking_, kSlotWidth, kSlotHeight, 18, kSlot, at(x, kSlotY), kBorder * 0.75f);
        slots_.push_back(label(asking_, "", kDigitSize, kInk, at(x, kSlotY)));
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (kPad[row][column][0] != '\0') {
                key(asking_, kPad[row][column],
                    at(float(column - 1) * kColumnStep, kPadTop + float(row) * kRowStep));
            }
        }
    }

    lockedNotice_ = root_->addChild(mx::Node::create());
    auto small = on(kLockedHeight);
    box(lockedNotice_, kPanelWidth, kLockedHeight, kPanelRadius, kPanel,
        small(0, kLockedHeight / 2));
    label(lockedNotice_, "For grown-ups", kTitleSize, kInk, small(0, kTitleY));
    label(lockedNotice_, "Not now. Please try again in a little while.", kWordsSize, kAccent,
          small(0, kLockedTextY), {kWordsWidth, kWordsHeight});
    // A second key with the label "Back"; the group's visibility tells it from the one on the pad.
    key(lockedNotice_, "Back", small(0, kLockedHeight - kKeySize * 0.6f));
}

int ParentalGate::keyAt(mx::Vec2 view) const {
    for (size_t i = 0; i < keys_.size(); ++i) {
        // Without the visibility test, the hidden number pad would still take touches while the
        // notice is shown.
        if (keys_[i].group->isVisible() && keys_[i].view.containsPoint(view)) {
            return int(i);
        }
    }
    return -1;
}

// A pressed key sinks onto its lip and darkens.
void ParentalGate::showPressed(int index) {
    // Each key is placed from its restY, not from where it is now, so repeated calls don't make it
    // sink further, and -1 raises them all.
    for (int i = 0; i < int(keys_.size()); ++i) {
        Key& key = keys_[size_t(i)];
        const bool down = i == index;
        key.face->setColor(down ? kPressedTint : mx::Color3B{255, 255, 255});
        key.face->setPositionY(key.restY - (down ? kPressDrop * unit_ : 0));
        key.text->setPositionY(key.restY - (down ? kPressDrop * unit_ : 0));
    }
}

void ParentalGate::showEntry() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        // Slots past the end of the entry are set to empty text, which also wipes the digits of an
        // earlier opening.
        slots_[i]->setString(i < entry_.size() ? entry_.substr(i, 1) : "");
    }
}

std::optional<std::string> ParentalGate::touch(mx::TouchPhase phase, const mx::TouchInput& touch,
                                               double now) {
    if (!open_) {
        return std::nullopt;
    }
    if (phase == mx::TouchPhase::Began) {
        if (pointer_) {
            return std::nullopt;  // one finger at a time
        }
        // The finger is held even if it came down beside the keys, so a second finger can't press
        // anything until the first is lifted.
        pointer_ = touch.id;
        pressed_ = keyAt(touch.view);
        showPressed(pressed_);
        return std::nullopt;
    }
    // This also drops moves and ends when no finger is held, as an empty optional equals no id.
    if (pointer_ != touch.id) {
        return std::nullopt;
    }
    const int under = keyAt(touch.view);
    if (phase == mx::TouchPhase::Moved) {
        // Sliding off the key raises it and sliding back sinks it again; sliding onto another key
        // doesn't press that one.
        showPressed(under == pressed_ ? pressed_ : -1);
        return std::nullopt;
    }
    pointer_.reset();
    const int pressed = pressed_;
    pressed_ = -1;
    showPressed(-1);
    if (pressed < 0 || under != pressed) {
        return std::nullopt;  // let go elsewhere: no key
    }
    return press(keys_[size_t(pressed)].label, now);
}

std::optional<std::string> ParentalGate::digit(int d, double now) {
    // Digits given here don't pass through keyAt(), so the closed and locked states have to be
    // tested in this place.
    if (!open_ || locked_ || d < 0 || d > 9) {
        return std::nullopt;
    }
    return enter(d, now);
}

std::optional<std::string> ParentalGate::press(const std::string& label, double now) {
    if (label == "Back") {
        back();
        return std::nullopt;
    }
    // Labels come from kPad, so anything but "Back" is a single digit. While the gate is locked,
    // "Back" is the only key that can be touched.
    return enter(label[0] - '0', now);
}

std::optional<std::string> ParentalGate::enter(int d, double now) {
    entry_ += char('0' + d);
    showEntry();
    if (int(entry_.size()) < kDigits) {
        return std::nullopt;
    }
    // The entry holds digits only, so stoi can't fail. "042" reads as 42, which is never the
    // answer, since answers start at 100.
    const bool right = std::stoi(entry_) == answer_;
    // Right or wrong, the gate closes here. An unfinished entry and a wrong one both return
    // nothing; they differ in whether the gate is still open.
    open_ = false;
    if (!right) {
        ++mistakes_;
        // The first mistake past the free ones has exponent 0 and locks for kFirstLockSeconds; the
        // next ones lock for 2, 4 and 8 times that, up to kLongestLockSeconds.
        if (mistakes_ > kFreeMistakes) {
            const double lock =
                kFirstLockSeconds * std::pow(2.0, double(mistakes_ - kFreeMistakes - 1));
            lockedUntil_ = now + std::min(lock, kLongestLockSeconds);
        }
        return std::nullopt;
    }
    // Only a right answer clears the count; reopening the gate doesn't.
    mistakes_ = 0;
    return address_;
}

// Leaving is not a mistake, but it doesn't forgive earlier ones either: the count and the lock
// stay.
void ParentalGate::back() {
    open_ = false;
}

void ParentalGate::draw(mx::RenderList& frame) const {
    if (open_ && root_) {
        root_->visit(frame, mx::AffineTransform{}, 1.0f);
    }
}

std::optional<mx::Vec2> ParentalGate::keyCenter(const std::string& label) const {
    if (!open_) {
        return std::nullopt;
    }
    for (const Key& key : keys_) {
        if (key.label == label && key.group->isVisible()) {
            // The centre of the touch area, lip included, in view coordinates, so a touch at this
            // point hits the key.
            return mx::Vec2(key.view.midX(), key.view.midY());
        }
    }
    return std::nullopt;
}

std::vector<std::string> ParentalGate::texts() const {
    std::vector<std::string> out;
    for (const mx::Label* l : texts_) {
        // Skips labels of the hidden group and slots without a digit; the rest come in the order
        // build() made them.
        if (open_ && l->isShown() && !l->getString().empty()) {
            out.push_back(l->getString());
        }
    }
    return out;
}

}  // namespace molarix
