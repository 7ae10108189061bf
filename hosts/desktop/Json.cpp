/*
 * Checks and repairs UTF-8 before text goes to jansson, and reads typed members out of objects.
 * The look-ups borrow from the object and return copies, so a missing key and a value of the wrong
 * type both come back as nullopt.
 */
#include "hosts/desktop/Json.h"

#include <cstdint>
#include <cstdlib>

namespace molarix::json {

size_t invalidUtf8At(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        // The length comes from the lead byte's high bits; 0 marks a stray continuation byte or an
        // impossible lead.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) {
            return i;
        }
        // Strips the length bits from the lead byte. For C3 A9 this leaves 3, and the loop makes 3
        // << 6 | 0x29 = 0xE9.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return i;
            }
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and numbers past U+10FFFF are not UTF-8.
        static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return i;
        }
        i += len;
    }
    return std::string::npos;
}

json_t* text(const std::string& value) {
    std::string clean;
    std::string rest = value;
    for (size_t bad; (bad = invalidUtf8At(rest)) != std::string::npos;) {
        // Only one byte is dropped before the rest is scanned again, so a sequence cut off after
        // two bytes gives two replacement marks. The caller owns the value returned below.
        clean += rest.substr(0, bad) + "\xEF\xBF\xBD";
        rest.erase(0, bad + 1);
    }
    clean += rest;
    return json_stringn(clean.data(), clean.size());
}

std::string dump(const json_t* value) {
    // JSON_ENCODE_ANY admits a bare string or number at the top level. The buffer belongs to this
    // function and is freed after the copy.
    char* text = json_dumps(value, JSON_COMPACT | JSON_ENSURE_ASCII | JSON_ENCODE_ANY);
    if (!text) {
        return "null";
    }
    std::string out(text);
    std::free(text);
    return out;
}

std::optional<double> number(const json_t* object, const char* key) {
    json_t* v = json_object_get(object, key);
    if (!v || !json_is_number(v)) {
        return std::nullopt;
    }
    return json_number_value(v);
}

std::optional<std::string> string(const json_t* object, const char* key) {
    json_t* v = json_object_get(object, key);
    if (!v || !json_is_string(v)) {
        return std::nullopt;
    }
    // The explicit length keeps text after an embedded NUL.
    return std::string(json_string_value(v), json_string_length(v));
}

std::optional<std::pair<double, double>> pair(const json_t* object, const char* key) {
    json_t* v = json_object_get(object, key);
    if (!v || !json_is_array(v) || json_array_size(v) != 2 ||
        !json_is_number(json_array_get(v, 0)) || !json_is_number(json_array_get(v, 1))) {
        return std::nullopt;
    }
    return std::make_pair(json_number_value(json_array_get(v, 0)),
                          json_number_value(json_array_get(v, 1)));
}

}  // namespace molarix::json
