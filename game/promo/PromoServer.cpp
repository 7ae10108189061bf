/*
 * Builds the URLs of the feed request and the click report on top of the host's configured base
 * address, and logs what the server answers. Both requests go through serverUrl, which gives an
 * empty string when there is no base, so callers test for an empty URL instead of sending it.
 */
#include "game/promo/PromoServer.h"

#include "engine/core/Director.h"

namespace molarix::promo {
namespace {

// The feed request's query, in its order. The user id is the game's own fixed id.
const Query kFeedQuery = {
    {"user_id", "6F1C2B9E-4D37-4A85-B0E2-93C7D1A45F08"},
    {"device_name", "iPad"},
    {"os_version", "6.0"},
    {"ratina", "YES"},
    {"current_date", "2014/09/26"},
    {"session_length", "%28null%29"},
    {"bundle_id", "com.yourcompany.Tuskwell"},
    {"platform", "Android"},
    {"brand_id", "ZVV"},
};

}  // namespace

std::string serverBase() {
    std::string base = mx::Director::get().promoServer();
    // Every trailing slash goes, since the paths bring their own: "host//" becomes "host".
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base;
}

std::string percentEncode(const std::string& value) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned so that those above 127 index kHex correctly: 0xC3 gives 12 and
    // 3, hence "%C3". A multi-byte character is encoded byte by byte.
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string serverUrl(const std::string& base, const std::string& path, const Query& query,
                      bool encode) {
    if (base.empty()) {
        return {};
    }
    std::string url = base + path;
    char separator = '?';
    for (const auto& [key, value] : query) {
        url += separator;
        url += key + "=" + (encode ? percentEncode(value) : value);
        separator = '&';
    }
    return url;
}

std::string feedRequestUrl(const std::string& base) {
    // The fixed values go out as written. "%28null%29" is already encoded, and a second pass would
    // turn it into "%2528null%2529".
    return serverUrl(base, "/cpp.php", kFeedQuery, false);
}

std::string clickReportUrl(const std::string& base, const std::string& appName) {
    mx::Store& store = mx::Director::get().store();
    const Query query = {
        {"user_id", store.getString("UUID")},
        {"device_name", store.getString("DEVICE_NAME")},
        {"os_version", store.getString("VERSION_NAME")},
        {"downloaded", appName},
        {"current_date", store.getString("CURRENT_DATE")},
        {"bundle_id", store.getString("PACKAGE_NAME")},
        {"platform", "IOS"},
        {"brand_id", "ZV"},
    };
    // Unlike the feed's values, these are raw stored text and an app name, which may hold spaces
    // or "&", so they are encoded.
    return serverUrl(base, "/download.php", query, true);
}

bool logResponse(const mx::HttpResponse& response) {
    mx::Log& log = mx::Director::get().log();
    log.print("response code: %ld", response.status);
    if (!response.succeeded) {
        log.print("response failed");
        log.print("error buffer: %s", response.error.c_str());
    }
    return response.succeeded;
}

}  // namespace molarix::promo
