// Shared pieces of the promotion tests: a promotion server on the loopback address
// with a feed, pictures and a click log, a game pointed at it, feeds written from a
// table, and real and broken PNG files.
#pragma once

#if MX_HAVE_HTTPLIB

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "harness/Harness.h"
#include "tests/support/LoopbackHttp.h"

namespace molarix::testing {

struct FeedItem {
    std::string name, url;
    std::optional<std::string> promo;  // nullopt: no "promotext" element
    std::string image;
};

// A feed in the server's format.
std::string feedXml(const std::vector<FeedItem>& items);
// A real PNG picture of the content folder.
std::vector<uint8_t> realPng();
// A PNG whose header claims `width` x `height` pixels, with a few bytes of data.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height);
// The colour type byte of a PNG file's header (2: RGB, 6: RGBA), or -1.
int pngColourType(const std::string& path);

// The promotion server: "/cpp.php" answers the feed, "/pics/NAME" a picture,
// "/download.php" records the click. Other routes can be added by the test.
class PromoServer {
  public:
    explicit PromoServer(const mx::testing::LoopbackHttp::Routes& extra = {});
    void setFeed(std::string xml);
    void setPicture(const std::string& name, std::vector<uint8_t> bytes);
    std::string pictureUrl(const std::string& name) const { return http.url("/pics/" + name); }
    mx::testing::LoopbackHttp http;

  private:
    std::mutex mutex_;
    std::string feed_;
    std::map<std::string, std::vector<uint8_t>> pictures_;
};

// Runs frames until every HTTP request has been delivered, waiting on the client's
// worker (never sleeping) in between. False when something is still pending.
bool settle(Harness& h);

// A launched game talking to `server`.
HarnessOptions promoOptions(const PromoServer& server, uint64_t seed = 1);

// Launches, answers the host's device request and lets the feed chain finish.
void launchAndFetch(Harness& h);

// The stored promotion keys (lists, picked app and picture) as one map.
std::map<std::string, std::string> promoKeys(Harness& h);

// Writes an earlier feed, pick and picture path into a launched-before store, so
// that a test can show they stay as they were.
void seedEarlierFeed(Harness& h);

// Whether a log line containing `part` was written.
bool loggedPart(const Harness& h, const std::string& part);

// The picked app's picture is "imgN.png" in the data folder: the files of that name.
std::vector<std::string> savedPictures(const Harness& h);

}  // namespace molarix::testing

#endif  // MX_HAVE_HTTPLIB
