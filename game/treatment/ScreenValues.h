// The values by which the six treatment screens differ in their shared skeleton:
// analytics names, the advertising call, the blink period, where the mouth sits on
// the portrait, when the tools come in and how the completion sparkles are chosen.
#pragma once

#include "engine/core/Geometry.h"
#include "game/shell/ScreenId.h"

namespace molarix::treatment {

enum class Screen { Diagnosis, Clean, Brush, Drill, Wire, Final };

// Where the start message and the advertising call fall around the building.
enum class CreationOrder {
    Standard,      // start message first; the ad call is armed, then the screen is built
    OverlayFirst,  // start message after the settings overlay; built first, then the ad call
};

// How the completion sparkles pick their tray positions.
enum class SlotRule {
    Chain,  // each sparkle takes the armed slot and arms the next one
    Armed,  // each sparkle takes the armed slot; the screen arms slots itself
};

struct ScreenValues {
    const char* startName;   // "screenName" of "startFlurry"
    const char* finishName;  // "screenName" of "finishFlurry"
    CreationOrder order;
    const char* builtMessage;  // sent as soon as the screen is built, or null
    const char* adTimer;       // the timer of the delayed ad call, or null for none
    const char* adMessage;     // what the ad call sends, or null for nothing
    float adDelay;
    float blinkPeriod;   // 0: the screen does not blink
    float toolsInDelay;  // < 0: the screen has no tools
    mx::Vec2 mouthAt;    // the mouth's place, in fractions of the portrait
    int particleSlots;
    SlotRule slotRule;
    ScreenId next;  // the screen that follows when this one is done
};

inline constexpr ScreenValues kScreenValues[] = {
    // Diagnosis
    {"Molarix - DiagnosisBrace",
     "Molarix - DiagnosisBrace",
     CreationOrder::Standard,
     nullptr,
     nullptr,
     nullptr,
     0.0f,
     3.0f,
     -1.0f,
     {0.498f, 0.492f},
     0,
     SlotRule::Chain,
     ScreenId::Brush},
    // Clean: the finish name really has one space less and one more.
    {"Molarix - CleanBrace",
     "Molarix -CleanBrace ",
     CreationOrder::Standard,
     nullptr,
     "callAd",
     nullptr,
     1.8f,
     3.0f,
     0.5f,
     {0.508f, 0.498f},
     4,
     SlotRule::Chain,
     ScreenId::Drill},
    // Brush
    {"Molarix - BrushBrace",
     "Molarix - BrushBrace",
     CreationOrder::Standard,
     nullptr,
     "callAdd",
     "callLeadBoltDirectDeal",
     1.8f,
     5.0f,
     0.5f,
     {0.508f, 0.498f},
     5,
     SlotRule::Chain,
     ScreenId::Drill},
    // Drill
    {"Molarix : DrillBrace",
     "Molarix : DrillBrace",
     CreationOrder::OverlayFirst,
     "calladmob",
     "callAdd",
     "initializeLeadBoltWithDirectDeal",
     3.0f,
     3.0f,
     0.5f,
     {0.505f, 0.492f},
     3,
     SlotRule::Armed,
     ScreenId::Wire},
    // Wire
    {"Molarix - WireBrace",
     "Molarix - WireBrace",
     CreationOrder::Standard,
     nullptr,
     "callAdd",
     "callLeadBoltDirectDeal",
     1.8f,
     0.0f,
     0.5f,
     {0.498f, 0.33f},
     3,
     SlotRule::Armed,
     ScreenId::Final},
    // Final
    {"Molarix - FinalBrace",
     "Molarix - FinalBrace",
     CreationOrder::Standard,
     nullptr,
     "callAdd",
     "callAdmobIntersitial",
     2.0f,
     3.0f,
     -1.0f,
     {0.498f, 0.492f},
     0,
     SlotRule::Chain,
     ScreenId::Selection},
};

constexpr const ScreenValues& valuesFor(Screen screen) {
    return kScreenValues[int(screen)];
}

}  // namespace molarix::treatment
