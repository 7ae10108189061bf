/*
 * Compares a store's progress keys with fixed tables and returns text for the first one that
 * fails, or an empty string. The integer keys come first, each with its stored type and a set of
 * allowed values; the flags follow and are checked by type alone. A key that is absent fails in
 * either loop.
 */
#include "harness/ProgressCheck.h"

#include <set>

#include "engine/services/Store.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

struct IntDomain {
    const char* key;
    std::set<int> values;
};

// Patient 1 moves 1, 5, 9 (shown as the last stage, 7); patient 2 1, 3, 5, 7.
const IntDomain kInts[] = {
    {keys::kCharacterSelect, {1, 2}},    {keys::kMouthNumber, {1, 5, 7, 9}},
    {keys::kMouthNumber2, {1, 3, 5, 7}}, {keys::kMouthNumber3, {1}},
    {keys::kMouthNumber4, {1}},          {keys::kRand, {1, 2, 3}},
};

const char* const kFlags[] = {
    keys::kIsFirst,       keys::kSound,         keys::kShowedOnce,    keys::kChar1Diag,
    keys::kChar2Diag,     keys::kChar3Diag,     keys::kChar4Diag,     keys::kPlayingFirst,
    keys::kPlayingFirst2, keys::kPlayingFirst3, keys::kPlayingFirst4,
};

}  // namespace

std::string progressProblem(const mx::Store& store) {
    // Before the first launch has written its defaults there is nothing to check.
    if (!store.getBool(keys::kIsFirst)) {
        // A flag stored as false is reported, while a flag that is not stored at all passes.
        return store.contains(keys::kIsFirst) ? "isFirst is false" : "";
    }
    for (const IntDomain& d : kInts) {
        // The entry itself is looked up so that a missing key or another type fails before
        // getInt() is asked.
        auto it = store.all().find(d.key);
        if (it == store.all().end() || it->second.type != mx::StoreType::Int ||
            !d.values.count(store.getInt(d.key))) {
            return std::string(d.key) + " = " +
                   (it == store.all().end() ? "(none)" : it->second.text);
        }
    }
    for (const char* key : kFlags) {
        auto it = store.all().find(key);
        if (it == store.all().end() || it->second.type != mx::StoreType::Bool) {
            return std::string(key) + " is no longer a stored flag";
        }
    }
    return {};
}

}  // namespace molarix
