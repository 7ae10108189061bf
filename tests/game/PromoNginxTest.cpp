// The feed client and the popup against a real web server nobody here wrote:
// Debian's nginx, started by the test on 127.0.0.1, serving the feed and the
// pictures as static files and logging the click report.
#if MX_HAVE_HTTPLIB

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Director.h"
#include "game/promo/ShowCrossPromo.h"
#include "tests/game/GameTest.h"
#include "tests/game/PromoTest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace molarix::testing {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), 0644);  // nginx's workers may read as "nobody"
}

// nginx in the foreground with a configuration of the test's own, in a fresh folder.
class Nginx {
  public:
    Nginx() {
        chmod(dir_.path().c_str(), 0755);
        std::filesystem::create_directories(www());
        chmod(www().c_str(), 0755);
    }

    std::string www() const { return dir_.file("www"); }
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string accessLog() const { return mx::testing::readFile(dir_.file("access.log")); }
    std::string errorLog() const { return mx::testing::readFile(dir_.file("error.log")); }

    // Starts it; false (with its error log) when it does not come up.
    bool start() {
        port_ = mx::testing::RefusingPort().port();  // free a moment ago
        const std::string d = dir_.path();
        std::ofstream(d + "/nginx.conf")
            << "daemon off;\nmaster_process off;\npid " << d << "/nginx.pid;\nerror_log " << d
            << "/error.log warn;\nevents { worker_connections 64; }\nhttp {\n  access_log " << d
            << "/access.log;\n  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d
            << "/proxy;\n  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d
            << "/uwsgi;\n  scgi_temp_path " << d << "/scgi;\n"
            << "  types { image/png png; text/xml php; }\n  default_type text/plain;\n"
            << "  server { listen 127.0.0.1:" << port_ << "; root " << www() << "; }\n}\n";
        const std::string conf = d + "/nginx.conf", errors = d + "/error.log";
        // The pid file is written once the listening socket is open.
        const std::string pidFile = d + "/nginx.pid";
        std::remove(pidFile.c_str());
        return nginx_.start({kNginx, "-p", d, "-c", conf, "-e", errors}, d + "/output.txt") &&
               nginx_.waitFor(d, [&] { return !mx::testing::readFile(pidFile).empty(); }) &&
               nginx_.running();
    }

    // Waits (bounded) until the access log holds `text`.
    bool waitForLogged(const std::string& text) {
        return nginx_.waitFor(dir_.path(),
                              [&] { return accessLog().find(text) != std::string::npos; });
    }

  private:
    mx::testing::TempDir dir_;
    int port_ = 0;
    mx::testing::ChildProcess nginx_;
};

TEST(PromoNginx, FeedPictureAndPopupAgainstDebiansNginx) {
    if (access(kNginx, X_OK) != 0) {
        GTEST_SKIP() << "nginx is not installed here (Debian package nginx-light, which "
                        "scripts/install-deps.sh installs); the test against a real nginx "
                        "cannot run";
    }
    Nginx nginx;
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = nginx.start();  // the free port may have been taken meanwhile
    }
    ASSERT_TRUE(started) << nginx.errorLog();
    const std::vector<FeedItem> apps = {
        {"Brushy Bear", "https://apps.example/brushy", "Brush with Brushy!",
         nginx.url("/pictures/bear.png")},
        {"Puddle Jumpers", "https://apps.example/puddle", std::nullopt,
         nginx.url("/pictures/frog.png")},
    };
    std::filesystem::create_directories(nginx.www() + "/pictures");
    chmod((nginx.www() + "/pictures").c_str(), 0755);
    const std::vector<uint8_t> png = realPng();
    for (const char* name : {"bear.png", "frog.png"}) {
        writeFile(nginx.www() + "/pictures/" + name, std::string(png.begin(), png.end()));
    }
    writeFile(nginx.www() + "/cpp.php", feedXml(apps));
    writeFile(nginx.www() + "/download.php", "ok\n");

    HarnessOptions o;
    o.promoServer = nginx.url();
    Harness h(o);
    launchAndFetch(h);
    mx::Store& store = h.director().store();
    EXPECT_EQ(store.getString("cp_app_name"), "Brushy Bear$Puddle Jumpers");
    EXPECT_EQ(store.getString("cp_app_promo"), "Brush with Brushy!$");
    const std::string picked = store.getString("APPP_TO_SHOW_NAME");
    ASSERT_TRUE(picked == "Brushy Bear" || picked == "Puddle Jumpers") << picked;
    ASSERT_EQ(savedPictures(h).size(), 1u);
    EXPECT_EQ(pngColourType(store.getString("APPP_TO_SHOW_IMAGE_BUFFER")), 2);

    h.background();
    h.foreground();
    h.step(6.8);
    ASSERT_EQ(h.findTexture("cp_ok_button.png").size(), 1u) << "the popup is up";
    ASSERT_TRUE(settle(h));  // the popup's own pick for the next time
    std::string encoded = picked;
    encoded.replace(encoded.find(' '), 1, "%20");
    tap(h, only(h, "cp_ok_button.png"));
    ASSERT_TRUE(settle(h));
    EXPECT_TRUE(
        nginx.waitForLogged("GET /download.php?user_id=&device_name=&os_version="
                            "&downloaded=" +
                            encoded +
                            "&current_date=&bundle_id=&platform=IOS&brand_id=ZV "
                            "HTTP/1.1\" 200"))
        << nginx.accessLog();
    EXPECT_TRUE(nginx.waitForLogged("GET /cpp.php?user_id=")) << nginx.accessLog();
    EXPECT_TRUE(logged(h, "response code: 200"));
}

}  // namespace
}  // namespace molarix::testing

#endif  // MX_HAVE_HTTPLIB
