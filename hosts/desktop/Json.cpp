#include "hosts/desktop/Json.h"

#include <cstdlib>

namespace molarix::json {

std::string dump(const json_t* value) {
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
