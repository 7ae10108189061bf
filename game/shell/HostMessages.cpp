/*
 * Passes every message straight to the director's bridge; the two analytics helpers go through
 * send() as well, each with the screen's name as its single parameter.
 */
#include "game/shell/HostMessages.h"

#include "engine/core/Director.h"

namespace molarix::host {

void send(const std::string& name) {
    mx::Director::get().bridge().send(name);
}

void send(const std::string& name, std::vector<std::pair<std::string, std::string>> params) {
    mx::Director::get().bridge().send(name, std::move(params));
}

void startFlurry(const std::string& screenName) {
    send("startFlurry", {{"screenName", screenName}});
}

void finishFlurry(const std::string& screenName) {
    send("finishFlurry", {{"screenName", screenName}});
}

}  // namespace molarix::host
