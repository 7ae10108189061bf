// Labels rendered with the real fonts: their size, the text box, re-rendering only
// on change, and the colour tint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/codecs/Codecs.h"
#include "engine/core/Label.h"
#include "tests/engine/HeadlessDirectorFixture.h"

namespace mx::testing {
namespace {

using LabelTest = HeadlessDirectorTest;

TEST_F(LabelTest, LabelIsAsLargeAsItsTextAndGrowsWithIt) {
    auto label = Label::create("Hi", "", 24);
    Size small = label->getContentSize();
    ASSERT_GT(small.width, 0) << "no font found";
    EXPECT_GE(small.height, 20);
    EXPECT_EQ(label->getAnchorPoint(), (Vec2{0.5f, 0.5f}));

    label->setString("Hello there, patient");
    EXPECT_GT(label->getContentSize().width, small.width * 3);
    EXPECT_EQ(label->getContentSize().height, small.height);

    auto bold = Label::create("Hello there, patient", "bold", 24);
    EXPECT_GT(bold->getContentSize().width, label->getContentSize().width);
}

// The text starts at the box's top; its picture is no taller than the lines in it.
TEST_F(LabelTest, BoxedLabelKeepsTheSizeOfItsBoxAndHangsItsTextFromTheTop) {
    auto scene = Scene::create();
    auto* label = scene->addChild(Label::create("A longer text that has to wrap inside its box", "",
                                                20, Size{200, 150}, TextAlign::Center));
    label->setPosition(100, 100);
    EXPECT_EQ(label->getContentSize(), (Size{200, 150}));
    director().runWithScene(scene);
    frames(1);
    ASSERT_EQ(director().lastFrame().quads.size(), 1u);
    const DrawQuad& q = director().lastFrame().quads[0];
    EXPECT_FLOAT_EQ(q.corners[3].y, 175) << "the box's top edge";
    EXPECT_GT(q.corners[3].y - q.corners[0].y, 40) << "two lines at least";
    EXPECT_LT(q.corners[3].y - q.corners[0].y, 110) << "no empty rows below the text";

    label->setString("short");
    EXPECT_EQ(label->getContentSize(), (Size{200, 150}));
}

TEST_F(LabelTest, DrawsTintedTextAndRendersOnlyOnChange) {
    auto scene = Scene::create();
    auto* label = scene->addChild(Label::create("Score", "", 30));
    label->setPosition(100, 100);
    label->setColor({255, 0, 0});
    label->setOpacity(128);
    director().runWithScene(scene);
    frames(1);
    ASSERT_EQ(director().lastFrame().quads.size(), 1u);
    const DrawQuad& q = director().lastFrame().quads[0];
    EXPECT_EQ(q.color.r, 255);
    EXPECT_EQ(q.color.g, 0);
    EXPECT_EQ(q.color.a, 128);
    const uint64_t id = q.texture->id;
    Size size = label->getContentSize();
    EXPECT_FLOAT_EQ(q.corners[0].x, 100 - size.width / 2);

    label->setString("Score");
    frames(1);
    EXPECT_EQ(director().lastFrame().quads[0].texture->id, id);
    label->setString("Scores");
    frames(1);
    EXPECT_NE(director().lastFrame().quads[0].texture->id, id);

    label->setString("");
    frames(1);
    EXPECT_TRUE(director().lastFrame().quads.empty());
    EXPECT_EQ(label->getContentSize(), (Size{0, 0}));
}

// A boxed label is as large as its box, so its text is rasterised when it is drawn:
// a hidden one that changes costs nothing, and labels that show the same text in the
// same style share one picture.
TEST_F(LabelTest, BoxedLabelRasterisesWhenDrawnAndSharesThePictureOfTheSameText) {
    auto scene = Scene::create();
    const Size box{300, 200};
    auto* hidden = scene->addChild(Label::create("", "", 24, box, TextAlign::Center));
    hidden->setVisible(false);
    director().runWithScene(scene);
    frames(1);
    TextPictures& pictures = director().textPictures();
    const uint64_t before = pictures.rasterised();
    for (const char* text : {"T", "Te", "Tee", "Teet", "Teeth"}) {
        hidden->setString(text);
        frames(1);
    }
    EXPECT_EQ(pictures.rasterised(), before) << "nothing drawn, nothing rasterised";
    EXPECT_EQ(hidden->getContentSize(), box);

    auto* shown = scene->addChild(Label::create("Teeth", "", 24, box, TextAlign::Center));
    frames(1);
    EXPECT_EQ(pictures.rasterised(), before + 1);
    hidden->setVisible(true);
    frames(1);
    EXPECT_EQ(pictures.rasterised(), before + 1) << "the same text and style: one picture";
    const auto& quads = director().lastFrame().quads;
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].texture, quads[1].texture);

    shown->setString("Gums");
    hidden->removeFromParent();
    frames(1);
    shown->setString("Teeth");
    frames(1);
    EXPECT_EQ(pictures.rasterised(), before + 3) << "a picture nobody shows is not kept";
}

using TextPicturesTest = HeadlessDirectorTest;

// Text laid out ahead, away from the game thread, while the game thread shows labels:
// one thread at a time rasterises, and both get the pictures they would alone.
TEST_F(TextPicturesTest, WorkAheadRasterisesBesideTheGameThread) {
    TextPictures& pictures = director().textPictures();
    const TextStyle boxed{"", 28, {320, 400}, 1};
    const TextStyle line{"bold", 22, {}, 0};
    auto ahead = std::make_shared<std::vector<Image>>();
    std::shared_future<void> done = pictures.ahead([&pictures, ahead, boxed, line] {
        for (int i = 0; i < 20; ++i) {
            ahead->push_back(
                pictures.pictureImage("Brush\ntwice a day " + std::to_string(i), boxed));
            ahead->push_back(pictures.render("Floss " + std::to_string(i), line));
        }
    });
    auto scene = Scene::create();
    director().runWithScene(scene);
    auto* label = scene->addChild(Label::create("", "", 28, boxed.box, TextAlign::Center));
    for (int i = 0; i < 20; ++i) {
        label->setString("Rinse " + std::to_string(i));
        frames(1);
    }
    done.wait();
    ASSERT_EQ(ahead->size(), 40u);
    for (int i = 0; i < 20; ++i) {
        const Image again = pictures.pictureImage("Brush\ntwice a day " + std::to_string(i), boxed);
        EXPECT_EQ((*ahead)[size_t(i) * 2].rgba, again.rgba) << i;
        EXPECT_EQ((*ahead)[size_t(i) * 2 + 1].rgba,
                  pictures.render("Floss " + std::to_string(i), line).rgba)
            << i;
    }
    // A picture laid out ahead is the one a label of that text shows.
    label->setString("Brush\ntwice a day 3");
    TexturePtr adopted = pictures.adopt("Brush\ntwice a day 3", label->textStyle(),
                                        pictures.pictureImage("Brush\ntwice a day 3", boxed));
    const uint64_t before = pictures.rasterised();
    frames(1);
    EXPECT_EQ(pictures.rasterised(), before);
    ASSERT_EQ(director().lastFrame().quads.size(), 1u);
    EXPECT_EQ(director().lastFrame().quads[0].texture, adopted);
}

// A content face that cannot be used (broken, a FIFO) gives way to the system's
// DejaVu face with one line saying why; the text still shows.
TEST_F(LabelTest, AFontThatFailsFallsBackToTheSystemFace) {
    std::ofstream(content.file("DejaVuSans.ttf")) << "not a font";
    ASSERT_EQ(mkfifo(content.file("DejaVuSans-Bold.ttf").c_str(), 0644), 0);
    auto text = makeTtfTextRasterizer(content.path());
    for (const char* face : {"", "bold"}) {
        SCOPED_TRACE(face);
        events.clear();
        Image image = text->render("Hello", TextStyle{face, 24, {}, 0});
        ASSERT_FALSE(image.empty());
        bool inked = false;
        for (size_t i = 3; i < image.rgba.size(); i += 4) {
            inked = inked || image.rgba[i] != 0;
        }
        EXPECT_TRUE(inked);
        auto lines = eventsOf("log", "text");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(std::string(face) == "bold" ? "not a regular file (a FIFO)"
                                                            : "unusable ("),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find("using /usr/share/fonts/truetype/dejavu/"), std::string::npos)
            << lines[0];
        text->render("Again", TextStyle{face, 30, {}, 0});
        EXPECT_EQ(eventsOf("log").size(), 1u) << "one line per face";
    }
}

}  // namespace
}  // namespace mx::testing
