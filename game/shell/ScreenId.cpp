/*
 * Translates between screen ids and their two names through a single table. Going from id to name
 * indexes the table directly; going from text to id searches it, matching either name exactly,
 * including case.
 */
#include "game/shell/ScreenId.h"

namespace molarix {
namespace {

struct ScreenNames {
    ScreenId id;
    std::string_view name;
    std::string_view className;
};
constexpr ScreenNames kNames[] = {
    {ScreenId::Title, "title", "HelloWorld"},
    {ScreenId::Selection, "selection", "BraceSelection"},
    {ScreenId::Diagnosis, "diagnosis", "DiagnosisBrace"},
    {ScreenId::Clean, "clean", "CleanBrace"},
    {ScreenId::Brush, "brush", "BrushBrace"},
    {ScreenId::Drill, "drill", "DrillBrace"},
    {ScreenId::Wire, "wire", "WireBrace"},
    {ScreenId::Final, "final", "FinalBrace"},
};

const ScreenNames& namesOf(ScreenId id) {
    // The id is the row number, so kNames must keep the order of the enum, with a row for each id.
    return kNames[int(id)];
}

}  // namespace

std::string_view screenName(ScreenId id) {
    return namesOf(id).name;
}

std::string_view screenClassName(ScreenId id) {
    return namesOf(id).className;
}

std::optional<ScreenId> screenNamed(std::string_view name) {
    for (const ScreenNames& n : kNames) {
        if (n.name == name || n.className == name) {
            return n.id;
        }
    }
    return std::nullopt;
}

}  // namespace molarix
