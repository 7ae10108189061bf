// The texture cache: real PNG files decoded once and shared, picture swaps on
// sprites, and the placeholder for missing or broken files.
#include <gtest/gtest.h>

#include <fstream>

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

TEST_F(TextureCacheTest, PictureIsDecodedOnceAndShared) {
    writePng("tooth.png", 30, 20, 10, 200, 30);
    TexturePtr first = director().textures().get("tooth.png");
    TexturePtr again = director().textures().get("tooth.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_FALSE(first->placeholder);
    EXPECT_EQ(first->width(), 30);
    EXPECT_EQ(first->height(), 20);
    ASSERT_EQ(first->image.rgba.size(), 30u * 20u * 4u);
    EXPECT_EQ(first->image.rgba[0], 10);
    EXPECT_EQ(first->image.rgba[1], 200);
    EXPECT_EQ(first->image.rgba[3], 255);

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
    const char* bytes;  // null: the file does not exist
    const char* line;   // how the one log line begins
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
    auto lines = missingLines(events);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];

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
    ::testing::Values(BadFile{"Missing", "nowhere.png", nullptr,
                              "[content] missing picture: nowhere.png"},
                      BadFile{"NotAPicture", "broken.png", "not a png",
                              "[content] picture refused: broken.png ("},
                      BadFile{"TruncatedPng", "cut.png", "\x89PNG\r\n\x1a\n\x00\x00",
                              "[content] picture refused: cut.png ("},
                      BadFile{"LeavesTheFolder", "../secret.png", nullptr,
                              "[content] picture refused: ../secret.png (a name that "
                              "leaves the content folder)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureCacheTest, AddedPictureReplacesTheOneOfThatName) {
    Image img;
    img.width = 2;
    img.height = 3;
    img.rgba.assign(2 * 3 * 4, 255);
    TexturePtr added = director().textures().add("img0.png", img);
    EXPECT_EQ(director().textures().get("img0.png").get(), added.get());
    EXPECT_EQ(Sprite::create("img0.png")->getContentSize(), (Size{2, 3}));
    EXPECT_TRUE(missingLines(events).empty());
}

}  // namespace
}  // namespace mx::testing
