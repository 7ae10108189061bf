// Messages to the host application: analytics, advertising, links.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace molarix::host {

// A message without parameters.
void send(const std::string& name);
// A message with string parameters, in this order.
void send(const std::string& name, std::vector<std::pair<std::string, std::string>> params);
// The analytics pair, each with one "screenName" parameter.
void startFlurry(const std::string& screenName);
void finishFlurry(const std::string& screenName);

}  // namespace molarix::host
