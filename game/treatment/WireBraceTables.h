// The braces screen's numbers: the clips, the tooth slots and what each mouth
// needs, and where every item stands. Points on the teeth are fractions of the
// close-up's box, measured from its bottom centre or from the teeth's centre;
// tray places are fractions of the tray's box from its position.
#pragma once

#include "engine/core/Geometry.h"

namespace molarix::wire {

// What a point on the close-up is measured from.
enum class From {
    Character,  // the close-up's position, the bottom centre of its picture
    Mouth,      // the teeth close-up's centre on the screen
};

struct Place {
    From from;
    mx::Vec2 at;  // in close-up widths and heights
};

// ---- clips ----

struct ClipRow {
    const char* picture;  // the clip dragged from the tray
    const char* fitted;   // the clip as it sits in the mouth's corner
    mx::Vec2 home;        // in the tray
    Place target;         // the clip is fitted once its box takes in this point
    Place fittedAt;
};

inline constexpr ClipRow kClips[] = {
    {"teeth-clip-uper-left.png",
     "teeth-clip-uper-left-Small.png",
     {-0.35f, 0.0f},
     {From::Character, {-0.185f, 0.355f}},
     {From::Character, {-0.198f, 0.358f}}},
    {"teeth-clip-uper-rite.png",
     "teeth-clip-uper-rite-Small.png",
     {-0.1f, 0.0f},
     {From::Mouth, {0.2f, 0.025f}},
     {From::Mouth, {0.215f, 0.028f}}},
    {"teeth-clip-lower-left.png",
     "teeth-clip-lower-left-Small.png",
     {0.15f, 0.0f},
     {From::Mouth, {-0.17f, -0.011f}},
     {From::Mouth, {-0.19f, -0.011f}}},
    {"teeth-clip-lower-rite.png",
     "teeth-clip-lower-rite-Small.png",
     {0.35f, 0.0f},
     {From::Mouth, {0.2f, -0.016f}},
     {From::Mouth, {0.205f, -0.01385f}}},
};
inline constexpr int kClipCount = 4;

// ---- tooth slots ----

inline constexpr const char* kGlueDot = "small_circle.png";
inline constexpr const char* kGlueDab = "glue-teeth.png";

struct SlotRow {
    const char* glue;  // the glue picture on this tooth
    Place place;
    // Placed only on the mouths that need more than the first ten slots; elsewhere
    // it stays at the origin, out of reach.
    bool onLongMouthsOnly;
};

// Slots 10 to 15 share the teeth of slots 16 to 21: the long mouths (4 and 6) need
// glue, hooks and holders on those right-hand teeth too.
inline constexpr SlotRow kSlots[] = {
    {kGlueDot, {From::Character, {-0.165f, 0.344f}}, false},   // 0
    {kGlueDot, {From::Character, {-0.14f, 0.343f}}, false},    // 1
    {kGlueDab, {From::Character, {-0.098f, 0.342f}}, false},   // 2
    {kGlueDab, {From::Character, {-0.025f, 0.3425f}}, false},  // 3
    {kGlueDab, {From::Character, {0.044f, 0.3425f}}, false},   // 4
    {kGlueDab, {From::Character, {0.115f, 0.3425f}}, false},   // 5
    {kGlueDot, {From::Mouth, {-0.165f, -0.012f}}, false},      // 6
    {kGlueDot, {From::Mouth, {-0.13f, -0.015f}}, false},       // 7
    {kGlueDot, {From::Mouth, {-0.095f, -0.02f}}, false},       // 8
    {kGlueDot, {From::Mouth, {-0.06f, -0.02f}}, false},        // 9
    {kGlueDab, {From::Character, {0.155f, 0.341f}}, true},     // 10, on slot 16's tooth
    {kGlueDab, {From::Character, {0.185f, 0.3425f}}, true},    // 11, on slot 17's tooth
    {kGlueDab, {From::Mouth, {-0.015f, -0.02f}}, true},        // 12, on slot 18's tooth
    {kGlueDab, {From::Mouth, {0.038f, -0.02f}}, true},         // 13, on slot 19's tooth
    {kGlueDab, {From::Mouth, {0.085f, -0.017f}}, true},        // 14, on slot 20's tooth
    {kGlueDab, {From::Mouth, {0.135f, -0.017f}}, true},        // 15, on slot 21's tooth
    {kGlueDot, {From::Character, {0.155f, 0.341f}}, false},    // 16
    {kGlueDot, {From::Character, {0.185f, 0.3425f}}, false},   // 17
    {kGlueDot, {From::Mouth, {-0.015f, -0.02f}}, false},       // 18
    {kGlueDot, {From::Mouth, {0.038f, -0.02f}}, false},        // 19
    {kGlueDot, {From::Mouth, {0.085f, -0.017f}}, false},       // 20
    {kGlueDot, {From::Mouth, {0.135f, -0.017f}}, false},       // 21
    {kGlueDot, {From::Mouth, {0.178f, -0.015f}}, false},       // 22
};
inline constexpr int kSlotCount = 23;

// ---- what each mouth needs ----

struct MouthRow {
    const char* glueOverlay;  // the glue targets shown over the teeth
    int requiredSlots;        // slots 0 to requiredSlots - 1 must be done
    bool longMouth;           // slots 10 to 15 are placed
};

// Mouth numbers 1 to 6; other numbers have no row.
inline constexpr MouthRow kMouths[] = {
    {"glue1.png", 10, false}, {"glue2.png", 10, false}, {"glue1.png", 10, false},
    {"glue4.png", 13, true},  {"glue1.png", 10, false}, {"glue6.png", 15, true},
};

inline constexpr const MouthRow* mouthRow(int mouthNumber) {
    return mouthNumber >= 1 && mouthNumber <= 6 ? &kMouths[mouthNumber - 1] : nullptr;
}

// ---- the tools that work the slots: glue tube, hook tool, weld tool ----

struct SlotToolRow {
    const char* picture;
    int z;
    mx::Vec2 waiting;  // below the window until it slides in (tray fractions)
    mx::Vec2 home;     // in the tray
    mx::Vec2 tip;      // the hit sprite, in fractions of the tool's picture
    const char* hint;  // shown while the tool is dragged
};

inline constexpr float kTipScale = 0.35f;

inline constexpr SlotToolRow kGlueTool{
    "glue.png", 8, {-0.2f, -1.0f}, {-0.2f, 0.6f}, {0.6f, 0.95f}, "glueHint.png"};
inline constexpr SlotToolRow kHookTool{
    "hooks.png", 8, {0.2f, -1.0f}, {0.2f, 0.6f}, {0.5f, 0.84f}, "punchHint.png"};
inline constexpr SlotToolRow kWeldTool{
    "weld.png", 11, {0.0f, -1.0f}, {0.0f, 0.58f}, {0.5f, 0.86f}, "wirepPunchHint.png"};
// Where the weld tool leaves to, below the window.
inline constexpr mx::Vec2 kWeldGone{0.0f, -2.0f};

// ---- wires ----

struct WireRow {
    const char* picture;
    mx::Vec2 home;      // in the tray
    int slot;           // laid once its box meets this slot's glue
    float rightOf;      // laid this many of its own widths right of that glue
    int heightSlot;     // laid at the height of this slot's glue ...
    float heightTimes;  // ... times this
};

inline constexpr mx::Vec2 kWireWaiting{-0.01f, -1.0f};
inline constexpr WireRow kUpperWire{"teeth-uper-wire.png", {-0.01f, 0.2f}, 0, 0.42f, 0, 1.0f};
inline constexpr WireRow kLowerWire{"teeth-wire-lower.png", {-0.01f, -0.25f}, 6, 0.475f, 7, 0.99f};

// ---- the close-up on tall windows ----

// On a window taller than the reference's 3:4 the close-up and everything on its
// teeth grow with the extra height, up to where the teeth span this much of the
// window's width.
inline constexpr float kReferenceAspect = 1024.0f / 768.0f;
inline constexpr float kTeethWidthAtMost = 0.8f;

// ---- the rest ----

inline constexpr int kGlueOverlayOpacity = 175;
inline constexpr float kHintX = 0.85f;                 // a fraction of the window's width
inline constexpr mx::Vec2 kForwardAt{652.8f, 870.4f};  // on the 768 x 1024 reference
// The completion sparkles: the glue tube's arrival, the hook tool's turn, the wires laid.
inline constexpr mx::Vec2 kSparkles[] = {{-0.2f, 0.6f}, {0.2f, 0.6f}, {0.0f, 0.3f}};

}  // namespace molarix::wire
