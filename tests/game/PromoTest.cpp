/*
 * Supplies the feeds, PNG bytes and loopback server that the promotion tests run against, and
 * drives a game through its promotion requests. The server's handlers answer from a feed string
 * and a picture map that tests fill through the setters; one mutex guards both, because handlers
 * run on the HTTP server's threads. A test normally fills the server first and then calls
 * launchAndFetch, which launches the game, sends the device reply and lets settle run frames until
 * no request is pending. The remaining helpers read the outcome from the store, the event log and
 * the data folder.
 */
#include "tests/game/PromoTest.h"

#if MX_HAVE_HTTPLIB

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Director.h"
#include "game/shell/StoredKeys.h"
#include "tests/support/PngChecksum.h"

namespace molarix::testing {
namespace {

// The text goes in unescaped, so a caller who needs a literal & or < must pass it as an entity.
std::string xmlText(const std::string& tag, const std::string& text) {
    return "<" + tag + ">" + text + "</" + tag + ">";
}

// PNG numbers are big-endian, so the highest byte goes first: 768 is written as 00 00 03 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(v >> shift));
    }
}

// The length field counts the data alone, while the checksum covers the four type letters and the
// data. An empty chunk therefore has length 0 and a checksum over its type. The type must have at
// least four characters.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, mx::testing::pngCrc32(typed.data(), typed.size()));
}

}  // namespace

std::string feedXml(const std::vector<FeedItem>& items) {
    std::string xml = "<?xml version=\"1.0\"?><xml><games>";
    for (const FeedItem& item : items) {
        xml += "<game>" + xmlText("name", item.name) + xmlText("url", item.url);
        // An empty string still writes an empty element; only nullopt leaves the element out.
        if (item.promo) {
            xml += xmlText("promotext", *item.promo);
        }
        xml += xmlText("image", item.image) + "</game>";
    }
    return xml + "</games></xml>";
}

// When the picture cannot be opened the result is an empty vector, not an error.
std::vector<uint8_t> realPng() {
    std::ifstream in(builtContentDir() + "/cp_ok_button.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, width);
    put32(header, height);
    // These five bytes follow two four-byte sizes and complete the 13 bytes an IHDR chunk must
    // have.
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlace
    chunk(png, "IHDR", header);
    // The same nine bytes are written whatever size the header claims, so even a huge claim gives
    // a tiny file. The chunk checksums still match, which leaves the size and the data as the only
    // things that disagree.
    chunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    chunk(png, "IEND", {});
    return png;
}

int pngColourType(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The colour type is at offset 25: 8 signature bytes, 4 length, 4 type, 4 width, 4 height and
    // 1 bit depth come before it. A missing file or one under 26 bytes gives -1; the signature
    // itself is not checked.
    std::vector<uint8_t> head(26);
    if (!in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()))) {
        return -1;
    }
    return head[25];
}

PromoServer::PromoServer(const mx::testing::LoopbackHttp::Routes& extra)
    : http([this, extra](httplib::Server& s, mx::testing::LoopbackHttp& self) {
          s.Get("/cpp.php", [this](const httplib::Request&, httplib::Response& res) {
              std::lock_guard<std::mutex> lock(mutex_);
              res.set_content(feed_, "text/xml");
          });
          s.Get(R"(/pics/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
              std::lock_guard<std::mutex> lock(mutex_);
              // The capture is everything after "/pics/", slashes included, so "/pics/a/b.png"
              // looks up "a/b.png".
              auto it = pictures_.find(req.matches[1]);
              if (it == pictures_.end()) {
                  res.status = 404;
                  return;
              }
              res.set_content(std::string(it->second.begin(), it->second.end()), "image/png");
          });
          s.Get("/download.php", [](const httplib::Request&, httplib::Response& res) {
              res.set_content("ok", "text/plain");
          });
          // These routes are added last, and httplib takes the first match, so a test can add
          // paths but not replace the ones above.
          if (extra) {
              extra(s, self);
          }
      }) {
}

void PromoServer::setFeed(std::string xml) {
    std::lock_guard<std::mutex> lock(mutex_);
    feed_ = std::move(xml);
}

void PromoServer::setPicture(const std::string& name, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    pictures_[name] = std::move(bytes);
}

bool settle(Harness& h) {
    mx::HttpClient& http = h.director().http();
    for (int round = 0; round < 20; ++round) {
        // The frame comes before the check because delivering one answer can start the next
        // request, as the feed leads to a picture. The round limit ends a chain that never runs
        // dry.
        h.stepFrames(1);
        if (http.pending() == 0) {
            return true;
        }
        http.waitUntilFinished(std::chrono::seconds(10));
    }
    return http.pending() == 0;
}

HarnessOptions promoOptions(const PromoServer& server, uint64_t seed) {
    HarnessOptions o;
    o.promoServer = server.http.url();
    o.seed = seed;
    return o;
}

void launchAndFetch(Harness& h) {
    h.launch(768, 1024);
    h.stepFrames(1);
    // A failed ASSERT leaves only this function, so the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_TRUE(h.hostReply(R"({"calling_method_name":"getInformationOfDevice"})"));
    ASSERT_TRUE(settle(h));
}

std::map<std::string, std::string> promoKeys(Harness& h) {
    std::map<std::string, std::string> out;
    for (const char* key : keys::kPromoStrings) {
        out[key] = h.director().store().getString(key);
    }
    return out;
}

void seedEarlierFeed(Harness& h) {
    mx::Store& store = h.director().store();
    store.setBool(keys::kIsFirst, true);
    for (const char* key : keys::kPromoStrings) {
        // Each value contains its own key, so a value that was overwritten or stored under the
        // wrong key shows up in a comparison.
        store.setString(key, std::string("earlier ") + key);
    }
}

bool loggedPart(const Harness& h, const std::string& part) {
    for (const TimedEvent& e : h.allEvents()) {
        const std::string* text = e.event.field("text");
        if (e.event.type == "log" && text && text->find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> savedPictures(const Harness& h) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception. The order of the names is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(h.dataDir(), ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("img", 0) == 0) {
            out.push_back(name);
        }
    }
    return out;
}

}  // namespace molarix::testing

#endif  // MX_HAVE_HTTPLIB
