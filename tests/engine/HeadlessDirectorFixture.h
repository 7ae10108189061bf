// A fresh headless director per test: content and writable folders of its own, a
// 768 x 1024 view, every reported event recorded, and helpers for scenes, pictures
// and frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "tests/support/TempDir.h"

namespace mx::testing {

// A screen layer that names itself and records what reaches it.
class ProbeLayer : public Layer {
  public:
    explicit ProbeLayer(std::string name = "Probe") : name_(std::move(name)) {}
    std::string className() const override { return name_; }
    void onEnter() override {
        Layer::onEnter();
        ++entered;
    }
    void onTouchesBegan(const Touches& t) override { record("began", t); }
    void onTouchesMoved(const Touches& t) override { record("moved", t); }
    void onTouchesEnded(const Touches& t) override { record("ended", t); }
    void keyBackClicked() override {
        ++backs;
        if (onBack) {
            onBack();
        }
    }

    // "began:0,1" per call: phase and the touch ids it carried.
    std::vector<std::string> calls;
    std::vector<Touch> lastTouches;
    int backs = 0;
    int entered = 0;
    std::function<void()> onBack;
    std::function<void(const Touches&)> onBegan;

  private:
    void record(const char* phase, const Touches& t) {
        std::string s = phase;
        s += ':';
        for (size_t i = 0; i < t.size(); ++i) {
            s += (i ? "," : "") + std::to_string(t[i].id);
        }
        calls.push_back(s);
        lastTouches = t;
        if (std::string(phase) == "began" && onBegan) {
            onBegan(t);
        }
    }
    std::string name_;
};

class HeadlessDirectorTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        HeadlessOptions o;
        o.contentDir = content.path();
        o.writableDir = data.path();
        o.seed = 7;
        Director& d = Director::install(makeHeadlessConfig(o));
        d.events().setListener([this](const Event& e) { events.push_back(e); });
        d.setView({768, 1024});
    }
    void TearDown() override { Director::uninstall(); }

    Director& director() { return Director::get(); }

    // A scene holding one probe layer; `layer` (if given) receives it.
    ScenePtr probeScene(const std::string& name, ProbeLayer** layer = nullptr) {
        auto scene = Scene::create();
        auto* l = scene->addChild(make<ProbeLayer>(name));
        if (layer) {
            *layer = l;
        }
        return scene;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            director().runFrame(kFrame);
        }
    }
    // Whole frames covering `seconds`.
    void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

    // Writes a plain picture of that size into the content folder.
    void writePng(const std::string& name, int w, int h, uint8_t r = 200, uint8_t g = 80,
                  uint8_t b = 40) {
        Image img;
        img.width = w;
        img.height = h;
        img.rgba.resize(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < img.rgba.size(); i += 4) {
            img.rgba[i] = r;
            img.rgba[i + 1] = g;
            img.rgba[i + 2] = b;
            img.rgba[i + 3] = 255;
        }
        std::string error;
        ASSERT_TRUE(director().images().savePng(img, content.file(name), error)) << error;
    }

    std::vector<std::string> eventsOf(const std::string& type,
                                      const std::string& field = "") const {
        std::vector<std::string> out;
        for (const Event& e : events) {
            if (e.type == type) {
                const std::string* f = field.empty() ? nullptr : e.field(field);
                out.push_back(f ? *f : std::string());
            }
        }
        return out;
    }

    TempDir content;
    TempDir data;
    std::vector<Event> events;
};

}  // namespace mx::testing
