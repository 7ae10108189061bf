// ParentalGate: what a grown-up answers before the host opens a link outside the
// game (more games, the privacy policy, a promoted app). It shows a number written in
// words over the paused game; the number is typed on a number pad (or the keyboard's
// digits). The right number lets the link open; a wrong one or "Back" closes the gate
// and opens nothing. Repeated wrong answers (a child tapping at random) lock the gate
// for a while, longer each time, so that random taps practically never get through.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Node.h"

namespace mx {
class Label;
class Sprite;
}  // namespace mx

namespace molarix {

// A whole number from 0 to 999 in English words ("four hundred and sixty-two").
std::string numberInWords(int n);

class ParentalGate {
  public:
    static constexpr int kDigits = 3;
    // Wrong answers in a row before the gate locks, the first lock, and the longest.
    static constexpr int kFreeMistakes = 1;
    static constexpr double kFirstLockSeconds = 30;
    static constexpr double kLongestLockSeconds = 480;

    explicit ParentalGate(uint64_t seed);
    ~ParentalGate();

    // Shows the gate for `address` over a surface of `surface` (pixels) at host time
    // `now` (seconds), with a new question (or the locked notice).
    void open(std::string address, mx::Size surface, double now);
    bool isOpen() const { return open_; }
    bool isLocked() const { return locked_; }
    // A touch on the gate in view coordinates. Returns the address when this touch
    // completed the right answer (the gate is closed then).
    std::optional<std::string> touch(mx::TouchPhase phase, const mx::TouchInput& touch, double now);
    // A digit typed on the keyboard, the same as its key on the pad.
    std::optional<std::string> digit(int d, double now);
    // Closes the gate; nothing opens.
    void back();
    // Appends the gate to a frame of the game.
    void draw(mx::RenderList& frame) const;

    // The question (the number in words) and its answer.
    const std::string& question() const { return question_; }
    int answer() const { return answer_; }
    // The centre of the key labelled `label` ("0" to "9", "Back") in view
    // coordinates; none when that key is not shown.
    std::optional<mx::Vec2> keyCenter(const std::string& label) const;
    // The texts shown on the gate, in drawing order.
    std::vector<std::string> texts() const;

  private:
    struct Key {
        std::string label;
        mx::Rect view;              // its box in view coordinates
        mx::Node* group = nullptr;  // the face of the gate it is on
        mx::Sprite* face = nullptr;
        mx::Label* text = nullptr;
        float restY = 0;  // the face's height when not pressed
    };
    void build(mx::Size surface);
    std::optional<std::string> press(const std::string& label, double now);
    std::optional<std::string> enter(int d, double now);
    void showPressed(int index);
    void showEntry();
    int keyAt(mx::Vec2 view) const;

    std::mt19937_64 random_;
    bool open_ = false;
    bool locked_ = false;
    std::string address_;
    std::string question_;
    int answer_ = 0;
    std::string entry_;
    int mistakes_ = 0;  // wrong answers in a row
    double lockedUntil_ = 0;
    std::shared_ptr<mx::Node> root_;
    std::vector<Key> keys_;
    std::vector<mx::Label*> slots_;
    std::vector<mx::Label*> texts_;
    mx::Node* asking_ = nullptr;        // the question and the number pad
    mx::Node* lockedNotice_ = nullptr;  // shown instead while the gate is locked
    mx::Label* words_ = nullptr;
    mx::Size surface_;
    std::optional<int> pointer_;  // the touch the gate follows
    int pressed_ = -1;            // the key under it when it began
    float unit_ = 1;              // pixels per unit of the 768 x 1024 layout
};

}  // namespace molarix
