// ScreenId: every screen of the game by name, so that a screen, the progression,
// the driver and the tests can say which screen comes next without knowing how it
// is made. The one factory that makes a screen's scene is in ScreenRegistry.h.
#pragma once

#include <optional>
#include <string_view>

namespace molarix {

enum class ScreenId {
    Title,
    Selection,
    Diagnosis,
    Clean,
    Brush,
    Drill,
    Wire,
    Final,
};

// Every id, in the order of the visit.
inline constexpr ScreenId kAllScreens[] = {
    ScreenId::Title, ScreenId::Selection, ScreenId::Diagnosis, ScreenId::Clean,
    ScreenId::Brush, ScreenId::Drill,     ScreenId::Wire,      ScreenId::Final,
};

// The short name of a screen ("title", "selection", "diagnosis", "clean", "brush",
// "drill", "wire", "final").
std::string_view screenName(ScreenId id);
// The class name the screen reports ("HelloWorld", "BraceSelection", "DrillBrace", ...).
std::string_view screenClassName(ScreenId id);
// The screen with this short name or class name; none for any other text.
std::optional<ScreenId> screenNamed(std::string_view name);

}  // namespace molarix
