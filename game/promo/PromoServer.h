// The promotion server's two addresses: the feed request ("/cpp.php") with its
// fixed query, and the click report ("/download.php"). The base address (scheme and
// host) is a setting of the host; the game has none of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/services/HttpClient.h"

namespace molarix::promo {

using Query = std::vector<std::pair<std::string, std::string>>;

// The configured base address without a trailing "/", or empty when none is set.
std::string serverBase();
// The value percent-encoded for a URL query (unreserved characters stay).
std::string percentEncode(const std::string& value);
// base + path + "?" + the pairs joined with "&", values percent-encoded when
// `encode` is set. Empty when there is no base address.
std::string serverUrl(const std::string& base, const std::string& path, const Query& query,
                      bool encode);

// The feed request: fixed values only, nothing about the device or the player.
std::string feedRequestUrl(const std::string& base);
// The click report for an accepted offer. The device values come from the stored
// settings, which the game itself never fills.
std::string clickReportUrl(const std::string& base, const std::string& appName);

// Logs a server's answer: its status and, for a failure, "response failed" and the
// client's error text. Returns whether it succeeded.
bool logResponse(const mx::HttpResponse& response);

}  // namespace molarix::promo
