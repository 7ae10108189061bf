/*
 * Exchanges named JSON messages with the host. Outgoing ones are built by envelope, handed to
 * sender_ and reported as an event. Incoming ones are parsed and checked in receive on whichever
 * thread calls it, then wait in inbox_ until deliver runs their handlers. inboxMutex_ guards
 * inbox_ and warnings_ but not handlers_, so addHandler, removeHandlers and deliver belong on one
 * thread.
 */
#include "engine/services/HostBridge.h"

#include "engine/services/Log.h"

#include <jansson.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace mx {

namespace {

constexpr const char* kNameKey = "calling_method_name";
constexpr const char* kParamsKey = "calling_method_params";

// A JSON string for text that may not be valid UTF-8 (jansson refuses such text):
// the bytes that spoil it become '?'.
json_t* jsonText(const std::string& text) {
    if (json_t* s = json_stringn(text.data(), text.size())) {
        return s;
    }
    std::string ascii = text;
    for (char& c : ascii) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') {
            c = '?';
        }
    }
    return json_stringn(ascii.data(), ascii.size());
}

std::string dumpCompact(const json_t* value, size_t extraFlags) {
    // JSON_ENCODE_ANY allows a bare number at the top level, which leafText needs for reals. The
    // returned buffer belongs to the caller and is freed below.
    char* text = json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY | extraFlags);
    if (!text) {
        return {};
    }
    std::string out(text);
    std::free(text);
    return out;
}

// A reply's parameter as text: strings as they are, numbers and bools written out,
// null as "", objects and arrays as compact JSON.
std::string leafText(const json_t* value) {
    switch (json_typeof(value)) {
        case JSON_STRING:
            return std::string(json_string_value(value), json_string_length(value));
        case JSON_INTEGER:
            return std::to_string(json_integer_value(value));
        case JSON_TRUE:
            return "true";
        case JSON_FALSE:
            return "false";
        case JSON_NULL:
            return {};
        case JSON_REAL:
        case JSON_OBJECT:
        case JSON_ARRAY:
            // Reals are left to jansson, which writes 0.5 as 0.5 where std::to_string would pad it
            // to 0.500000.
            break;
    }
    return dumpCompact(value, 0);
}

std::string unparsable(const std::string& reason, const std::string& json) {
    constexpr size_t kShown = 200;
    // Keeps a huge reply from flooding the log: of 5000 bytes, the first 200 are shown.
    std::string shown = json.size() > kShown ? json.substr(0, kShown) + "..." : json;
    return "[bridge] unparsable host reply: " + reason + ": " + shown;
}

}  // namespace

void HostBridge::warn(const std::string& line) {
    // Off the game thread the line is only stored, and deliver passes it through here again later.
    // This branch locks inboxMutex_, which is not recursive, so callers must not hold it.
    if (std::this_thread::get_id() != gameThread_) {
        std::lock_guard<std::mutex> lock(inboxMutex_);
        warnings_.push_back(line);
    } else if (log_) {
        log_->warn(line);
    } else {
        std::fprintf(stderr, "%s\n", Log::oneLine(line).c_str());
    }
}

HostBridge::HostBridge(const EventSink& events) : events_(events) {
}

std::string HostBridge::envelope(
    const std::string& name,
    const std::optional<std::vector<std::pair<std::string, std::string>>>& params) {
    json_t* root = json_object();
    // The _new setters take over the value's reference, so releasing root later frees the whole
    // tree.
    json_object_set_new(root, kNameKey, jsonText(name));
    // No params leaves the key out, while an empty list still writes an empty object. If a key
    // repeats, the last value wins.
    if (params) {
        json_t* dict = json_object();
        for (const auto& [key, value] : *params) {
            // Object keys must be valid UTF-8 too.
            json_t* keyText = jsonText(key);
            json_object_setn_new(dict, json_string_value(keyText), json_string_length(keyText),
                                 jsonText(value));
            // The object keeps its own copy of the key, so this string is still ours to release.
            json_decref(keyText);
        }
        json_object_set_new(root, kParamsKey, dict);
    }
    std::string text = dumpCompact(root, JSON_ENSURE_ASCII);
    json_decref(root);
    return text;
}

void HostBridge::send(
    const std::string& name,
    const std::optional<std::vector<std::pair<std::string, std::string>>>& params) {
    // An empty name is neither sent nor reported.
    if (name.empty()) {
        return;
    }
    std::string json = envelope(name, params);
    if (sender_) {
        sender_(json);
    }
    // Emitted even when no sender is set.
    events_.emit("host", {{"name", name}, {"json", json}});
}

void HostBridge::addHandler(const std::string& group, const std::string& name,
                            std::weak_ptr<void> target, Handler handler) {
    // Handlers whose targets are gone can never be called again.
    for (size_t i = handlers_.size(); i-- > 0;) {
        // Walking from the back means an erase shifts only entries already visited.
        if (handlers_[i].target.expired()) {
            handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Order matters: deliver takes the first live match, so the earlier of two handlers with one
    // name wins.
    handlers_.push_back(Entry{group, name, std::move(target), std::move(handler)});
}

void HostBridge::removeHandlers(const std::string& group) {
    for (size_t i = handlers_.size(); i-- > 0;) {
        if (handlers_[i].group == group) {
            handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

bool HostBridge::receive(const std::string& json) {
    json_error_t error;
    json_t* root = json_loadb(json.data(), json.size(), 0, &error);
    if (!root) {
        warn(unparsable(error.text, json));
        return false;
    }
    // Releases root, so nothing read from it may be used after a rejection.
    auto reject = [&](const char* reason) {
        warn(unparsable(reason, json));
        json_decref(root);
        return false;
    };
    if (!json_is_object(root)) {
        return reject("not an object");
    }
    json_t* name = json_object_get(root, kNameKey);
    if (!json_is_string(name)) {
        return reject("no string \"calling_method_name\"");
    }
    json_t* params = json_object_get(root, kParamsKey);
    // Absent or null params are accepted and give the handler an empty map.
    if (params && !json_is_object(params) && !json_is_null(params)) {
        return reject("\"calling_method_params\" is not an object");
    }
    StringMap values;
    if (json_is_object(params)) {
        const char* key;
        json_t* value;
        json_object_foreach(params, key, value) {
            values[key] = leafText(value);
        }
    }
    // name is borrowed from root, so it has to be copied before root is released.
    std::string replyName(json_string_value(name), json_string_length(name));
    json_decref(root);
    // Locked only now, so parsing never holds up deliver and the warn calls above run without the
    // mutex.
    std::lock_guard<std::mutex> lock(inboxMutex_);
    inbox_.emplace_back(std::move(replyName), std::move(values));
    return true;
}

void HostBridge::deliver() {
    // Replies that arrive while these are handled wait for the next frame.
    std::vector<std::pair<std::string, StringMap>> replies;
    std::vector<std::string> warnings;
    {
        // The lock ends with this block, before handlers run, so a handler may call receive
        // without deadlock.
        std::lock_guard<std::mutex> lock(inboxMutex_);
        replies.swap(inbox_);
        warnings.swap(warnings_);
    }
    for (const std::string& line : warnings) {
        warn(line);
    }
    for (const auto& [name, params] : replies) {
        std::shared_ptr<void> target;
        Handler handler;
        for (const Entry& entry : handlers_) {
            // lock() tests the target and holds it in one step. An entry whose target is gone is
            // passed over, and a later one of the same name may take the reply.
            if (entry.name == name && (target = entry.target.lock())) {
                // Copied because the handler may add or remove handlers, which can move or erase
                // the entry it came from.
                handler = entry.handler;
                break;
            }
        }
        // The target stays alive while its handler runs; a reply nobody takes is dropped.
        if (target && handler) {
            handler(params);
        }
    }
}

}  // namespace mx
