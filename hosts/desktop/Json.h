// Small helpers over jansson for the desktop host (the driver, the window's game
// messages): owned values and typed look-ups.
#pragma once

#include <jansson.h>

#include <memory>
#include <optional>
#include <string>

namespace molarix::json {

struct Release {
    void operator()(json_t* value) const { json_decref(value); }
};
using Value = std::unique_ptr<json_t, Release>;

inline Value take(json_t* value) {
    return Value(value);
}

// Where text stops being UTF-8 (npos when all of it is).
size_t invalidUtf8At(const std::string& text);
// A JSON string of any bytes: text that is not UTF-8 has each bad byte replaced by
// U+FFFD. Embedded NULs are kept.
json_t* text(const std::string& value);

// Compact text of a value.
std::string dump(const json_t* value);

std::optional<double> number(const json_t* object, const char* key);
std::optional<std::string> string(const json_t* object, const char* key);
// A two-number array such as [x, y].
std::optional<std::pair<double, double>> pair(const json_t* object, const char* key);

}  // namespace molarix::json
