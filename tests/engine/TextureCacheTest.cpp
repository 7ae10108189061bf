// The texture cache: real PNG files read once and shared, sized from their headers,
// their pixels decoded ahead and never missing from a drawn frame; picture swaps on
// sprites; the placeholder for missing or broken files; and the pictures kept and
// dropped as screens change.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "engine/backend/codecs/Codecs.h"
#include "engine/core/Sprite.h"
#include "engine/core/TextureCache.h"
#include "tests/engine/HeadlessDirectorFixture.h"

namespace mx::testing {
namespace {

using TextureCacheTest = HeadlessDirectorTest;

std::vector<std::string> missingLines(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events) {
        const std::string* text = e.field("text");
        if (e.type == "log" && text && text->find("[content]") != std::string::npos) {
            out.push_back(*text);
        }
    }
    return out;
}

TEST_F(TextureCacheTest, PictureIsReadOnceAndShared) {
    writePng("tooth.png", 30, 20, 10, 200, 30);
    TexturePtr first = director().textures().get("tooth.png");
    TexturePtr again = director().textures().get("tooth.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_FALSE(first->placeholder);
    EXPECT_EQ(first->width(), 30);
    EXPECT_EQ(first->height(), 20);
    // Nothing here draws pixels, so they are decoded only when asked for.
    const Image& pixels = director().textures().pixelsNow(*first);
    ASSERT_EQ(pixels.rgba.size(), 30u * 20u * 4u);
    EXPECT_EQ(pixels.rgba[0], 10);
    EXPECT_EQ(pixels.rgba[1], 200);
    EXPECT_EQ(pixels.rgba[3], 255);

    auto a = Sprite::create("tooth.png");
    auto b = Sprite::create("tooth.png");
    EXPECT_EQ(a->getTexture().get(), b->getTexture().get());
    EXPECT_EQ(director().textures().size(), 1u);
}

TEST_F(TextureCacheTest, SpriteSwapKeepsPlaceAndAnchorAndTakesTheNewSize) {
    writePng("small.png", 20, 10);
    writePng("large.png", 80, 40);
    auto s = Sprite::create("small.png");
    EXPECT_EQ(s->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    s->setPosition(100, 200);
    s->setAnchorPoint({0, 1});
    s->setTexture("large.png");
    EXPECT_EQ(s->getTextureFile(), "large.png");
    EXPECT_EQ(s->getContentSize(), (Size{80, 40}));
    EXPECT_EQ(s->getPosition(), (Vec2{100, 200}));
    EXPECT_EQ(s->getAnchorPoint(), (Vec2{0, 1}));
}

struct BadFile {
    const char* name;
    const char* file;
    const char* bytes;   // null: the file does not exist
    const char* reason;  // what the log line says after the name
};
void PrintTo(const BadFile& b, std::ostream* os) {
    *os << b.name;
}

class BadPicture : public TextureCacheTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadPicture, GivesAPlaceholderAndOneLogLine) {
    const BadFile& c = GetParam();
    if (c.bytes) {
        std::ofstream(content.file(c.file), std::ios::binary) << c.bytes;
    }
    auto s = Sprite::create(c.file);
    auto t = Sprite::create(c.file);
    ASSERT_TRUE(s->getTexture());
    EXPECT_TRUE(s->getTexture()->placeholder);
    EXPECT_EQ(s->getTexture().get(), t->getTexture().get());
    EXPECT_EQ(s->getContentSize(),
              (Size{TextureCache::kPlaceholderSize, TextureCache::kPlaceholderSize}));
    const std::string reason = c.reason;
    EXPECT_EQ(missingLines(events),
              std::vector<std::string>{reason == "missing"
                                           ? std::string("[content] missing picture: ") + c.file
                                           : std::string("[content] picture refused: ") + c.file +
                                                 " (" + reason + ")"});

    // It is drawn like any picture, so a missing file shows on screen.
    auto scene = Scene::create();
    scene->addChild(s)->setPosition(50, 50);
    director().runWithScene(scene);
    frames(1);
    ASSERT_EQ(director().lastFrame().quads.size(), 1u);
    EXPECT_EQ(director().lastFrame().quads[0].texture.get(), s->getTexture().get());
    EXPECT_EQ(director().lastFrame().quads[0].corners[0], (Vec2{18, 18}));
}

INSTANTIATE_TEST_SUITE_P(
    Textures, BadPicture,
    ::testing::Values(BadFile{"Missing", "nowhere.png", nullptr, "missing"},
                      BadFile{"NotAPicture", "broken.png", "not a png", "not a PNG picture"},
                      BadFile{"GifUnderAPngName", "game-bg.png", "GIF89a\xff\xff\xff\xff",
                              "not a PNG picture (GIF data)"},
                      BadFile{"TruncatedPng", "cut.png", "\x89PNG\r\n\x1a\n\x00\x00",
                              "damaged PNG header: end of stream"},
                      BadFile{"LeavesTheFolder", "../secret.png", nullptr,
                              "a name that leaves the content folder"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(TextureCacheTest, ADownloadedPictureReplacesTheOneOfThatNameAndBadBytesAreRefused) {
    writePng("download.png", 2, 3);
    std::string error;
    TexturePtr added = director().textures().addDownloaded(
        "img0.png", fileBytes(content.file("download.png")), ImageLimits{}, error);
    ASSERT_TRUE(added) << error;
    EXPECT_EQ(director().textures().get("img0.png").get(), added.get());
    EXPECT_EQ(Sprite::create("img0.png")->getContentSize(), (Size{2, 3}));
    EXPECT_TRUE(missingLines(events).empty());

    EXPECT_FALSE(director().textures().addDownloaded("img1.png", {'n', 'o'}, ImageLimits{}, error));
    EXPECT_NE(error.find("not a PNG picture"), std::string::npos) << error;
}

// Draws nothing, but like a real renderer it needs every quad's pixels, takes those
// missing from the cache, and keeps its own copy of what it uploads.
class PixelRenderer final : public Renderer {
  public:
    void present(const RenderList& frame) override {
        for (const DrawQuad& q : frame.quads) {
            upload(q.texture);
            drawnFirstPixel[q.texture->name] = copies[q.texture->id].rgba.at(0);
        }
    }
    bool screenshot(const RenderList&, const std::string&, std::string&) override { return false; }
    bool preload(const TexturePtr& t, size_t& budget) override {
        preloaded.insert(t->name);
        upload(t);
        budget = 0;  // one picture a frame
        return true;
    }
    void upload(const TexturePtr& t) {
        if (copies.count(t->id)) {
            return;
        }
        const Image& img = t->image.hasPixels() ? t->image : pixels_->pixelsNow(*t);
        copies[t->id] = img;
        pixels_->uploaded(*t);
    }
    // The drawing context is lost and given back: every copy must be uploaded again.
    void loseCopies() { copies.clear(); }
    std::map<uint64_t, Image> copies;
    std::map<std::string, uint8_t> drawnFirstPixel;
    std::set<std::string> preloaded;
};

// A director whose renderer needs pixels, decoding on worker threads or on the game
// thread.
class DrawnTextureTest : public HeadlessDirectorTest {
  protected:
    void install(bool threads) {
        Director::uninstall();
        HeadlessOptions o;
        o.contentDir = content.path();
        o.writableDir = data.path();
        DirectorConfig config = makeHeadlessConfig(o);
        auto r = std::make_unique<PixelRenderer>();
        renderer = r.get();
        config.renderer = std::move(r);
        if (threads) {
            config.decoder = makeThreadedDecoder(makePngCodec(), 2);
        }
        Director& d = Director::install(std::move(config));
        d.events().setListener([this](const Event& e) { events.push_back(e); });
        d.setView({768, 1024});
    }
    ScenePtr sceneShowing(const std::vector<std::string>& files, const std::string& name) {
        ScenePtr scene = probeScene(name);
        for (const std::string& f : files) {
            scene->addChild(Sprite::create(f));
        }
        return scene;
    }
    PixelRenderer* renderer = nullptr;
};

TEST_F(DrawnTextureTest, SizeComesAtOnceAndNoFrameIsDrawnWithoutItsPixels) {
    for (bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "worker threads" : "game thread");
        install(threads);
        writePng("a.png", 300, 200, 11);
        writePng("b.png", 40, 50, 22);
        ScenePtr scene = sceneShowing({"a.png", "b.png"}, "Screen");
        auto* a = static_cast<Sprite*>(scene->getChildren()[1].get());
        EXPECT_EQ(a->getContentSize(), (Size{300, 200}));
        director().runWithScene(scene);
        frames(1);
        EXPECT_EQ(renderer->drawnFirstPixel["a.png"], 11);
        EXPECT_EQ(renderer->drawnFirstPixel["b.png"], 22);
        // Once uploaded, the cache's copy is freed; asked again, the pixels come back.
        EXPECT_FALSE(a->getTexture()->image.hasPixels());
        EXPECT_EQ(director().textures().pixelsNow(*a->getTexture()).rgba.at(0), 11);
        EXPECT_TRUE(missingLines(events).empty());
    }
}

TEST_F(DrawnTextureTest, PicturesAreDrawnAgainAfterTheRendererLosesItsCopies) {
    install(false);
    writePng("content.png", 16, 16, 11);
    writePng("download.png", 16, 16, 33);
    std::string error;
    // A downloaded picture lives only in the cache: its file here is gone once it is in.
    TexturePtr downloaded = director().textures().addDownloaded(
        "/data/img0.png", fileBytes(content.file("download.png")), ImageLimits{}, error);
    ASSERT_TRUE(downloaded) << error;
    std::remove(content.file("download.png").c_str());
    ScenePtr scene = sceneShowing({"content.png", "/data/img0.png"}, "Screen");
    director().runWithScene(scene);
    frames(1);
    EXPECT_FALSE(downloaded->image.hasPixels()) << "freed once uploaded";

    renderer->loseCopies();
    renderer->drawnFirstPixel.clear();
    frames(1);
    EXPECT_EQ(renderer->drawnFirstPixel["content.png"], 11);
    EXPECT_EQ(renderer->drawnFirstPixel["/data/img0.png"], 33) << "not the placeholder's magenta";
    EXPECT_TRUE(missingLines(events).empty());
}

TEST_F(DrawnTextureTest, ASoundHeaderOverBrokenPixelsShowsThePlaceholderWithTheReason) {
    install(true);
    writePng("good.png", 64, 64);
    std::ifstream in(content.file("good.png"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(bytes.size() - 30);  // the picture data is cut short
    std::ofstream(content.file("cut.png"), std::ios::binary) << bytes;

    director().runWithScene(sceneShowing({"cut.png"}, "Screen"));
    frames(1);
    EXPECT_EQ(renderer->drawnFirstPixel["cut.png"], 255) << "the placeholder's magenta";
    ASSERT_EQ(missingLines(events).size(), 1u);
    EXPECT_NE(missingLines(events)[0].find("[content] picture refused: cut.png (PNG decode failed"),
              std::string::npos)
        << missingLines(events)[0];
}

TEST_F(DrawnTextureTest, AScreensPlannedPicturesAreLoadedAheadAndTheRestDropped) {
    install(false);
    for (const char* f : {"title.png", "one.png", "two.png", "later.png", "other.png"}) {
        writePng(f, 8, 8);
    }
    TextureCache& cache = director().textures();
    cache.loadPlan("Title: title.png one.png\nOne: one.png two.png later.png\n");

    // Work ahead waits for a screen's first frames to pass.
    const int settled = TextureCache::kQuietFramesAfterStart + 3;
    director().runWithScene(sceneShowing({"title.png"}, "Title"));
    frames(settled);
    EXPECT_TRUE(renderer->preloaded.count("one.png")) << "the next screen's picture, ahead";

    director().replaceScene(sceneShowing({"one.png", "other.png"}, "One"));
    frames(settled);
    // The running screen's and its plan's pictures stay; the title's is gone.
    for (const char* f : {"one.png", "other.png", "two.png", "later.png"}) {
        EXPECT_TRUE(renderer->preloaded.count(f) || renderer->drawnFirstPixel.count(f)) << f;
    }
    EXPECT_EQ(cache.size(), 4u);
    // What is asked for while a screen runs is learned, the next screen's build too.
    EXPECT_NE(cache.planText().find("Title: one.png other.png title.png"), std::string::npos)
        << cache.planText();

    director().replaceScene(probeScene("Empty"));
    frames(2);
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace mx::testing
