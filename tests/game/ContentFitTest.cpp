// Whether the pictures of the diagnosis and the final screen fit the layout they are
// placed in, read from the real screens' node trees on every tablet and phone shape:
// - the X-ray film comes to rest over the mouth, inside the window;
// - the typed diagnosis reads line for line as written, on the note pad's clear band,
//   and each line is typed out where it stands once finished;
// - the final screen's table runs from edge to edge below the mouth, with the things on
//   it wholly in view, and the patient and the next-patient button stand in the window,
//   clear of each other; the buttons hang clear of the bunting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Director.h"
#include "engine/core/Label.h"
#include "engine/core/Sprite.h"
#include "game/treatment/DiagnosisBrace.h"
#include "game/treatment/FinalBrace.h"
#include "harness/Harness.h"
#include "harness/Playthrough.h"
#include "tests/game/ContentPictures.h"
#include "tests/game/WindowSizes.h"

namespace molarix {
namespace {

bool contains(const mx::Rect& outer, const mx::Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() &&
           inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY();
}

// Opens the screen for the patient at the stage on a launched game.
template <class T>
T* open(Harness& h, Window win, int patient, int stage) {
    h.launch(win.width, win.height);
    h.director().store().setInt("characerSelect", patient);
    h.director().store().setInt(patient == 2 ? "mouthNumber2" : "mouthNumber", stage);
    mx::Director::get().replaceScene(T::scene());
    h.stepFrames(1);
    return h.screen<T>();
}

class ContentFit : public ::testing::TestWithParam<Window> {
  protected:
    mx::Rect window() const {
        return {0.0f, 0.0f, float(GetParam().width), float(GetParam().height)};
    }
};

TEST_P(ContentFit, XrayFilmComesToRestOverTheMouthInsideTheWindow) {
    for (int patient = 1; patient <= 2; ++patient) {
        SCOPED_TRACE("patient " + std::to_string(patient));
        Harness h;
        DiagnosisBrace* screen = open<DiagnosisBrace>(h, GetParam(), patient, 1);
        ASSERT_NE(screen, nullptr);
        h.step(7.5);  // the machine has swung in and the film is in
        ASSERT_NE(screen->xrayFilm(), nullptr);
        const mx::Rect film = play::screenBox(screen->xrayFilm());
        const mx::Rect mouth = play::screenBox(screen->mouth());
        EXPECT_TRUE(contains(window(), film)) << "film " << str(film);
        EXPECT_TRUE(contains(film, mouth)) << "film " << str(film) << ", mouth " << str(mouth);
        EXPECT_TRUE(contains(window(), play::screenBox(screen->xrayMachine())))
            << "the X-ray head " << str(play::screenBox(screen->xrayMachine()));
    }
}

// The rows of a text picture that carry ink, as runs: one per line of text.
std::vector<std::pair<int, int>> inkRows(const mx::Image& text) {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < text.height; ++y) {
        bool ink = false;
        for (int x = 0; x < text.width && !ink; ++x) {
            ink = text.rgba[(size_t(y) * text.width + x) * 4 + 3] > 0;
        }
        if (ink && (runs.empty() || runs.back().second != y - 1)) {
            runs.push_back({y, y});
        } else if (ink) {
            runs.back().second = y;
        }
    }
    return runs;
}

TEST_P(ContentFit, DiagnosisReadsLineForLineOnTheNotePadsClearBand) {
    // The pad's unruled band, right of its margin line, in the picture's pixels
    // (origin top left).
    const mx::Rect clearBand{120, 283, 572, 576};
    for (int patient = 1; patient <= 2; ++patient) {
        SCOPED_TRACE("patient " + std::to_string(patient));
        Harness h;
        DiagnosisBrace* screen = open<DiagnosisBrace>(h, GetParam(), patient, 1);
        ASSERT_NE(screen, nullptr);
        h.step(18);  // the note is typed out
        const mx::Label* note = screen->noteLabel();
        ASSERT_EQ(note->getString(), screen->noteText().substr(1));
        mx::TextStyle style;
        style.fontName = note->getFontName();
        style.size = note->getFontSize();
        style.box = note->getBox();
        style.align = int(note->getAlignment());
        const mx::Image text = mx::Director::get().text().render(note->getString(), style);
        EXPECT_EQ(inkRows(text).size(), 3u) << "the note's three lines, none broken again";

        // The ink on the screen (origin lower left) against the band on the pad.
        const mx::Rect label = play::screenBox(note);
        const mx::Rect ink = alphaBox(text, 0);
        const mx::Rect inkOnScreen{label.minX() + ink.minX(), label.maxY() - ink.maxY(),
                                   ink.size.width, ink.size.height};
        const mx::Sprite* pad = screen->notePad();
        const mx::Rect padBox = play::screenBox(pad);
        const float sx = padBox.size.width / pad->getContentSize().width;
        const float sy = padBox.size.height / pad->getContentSize().height;
        const mx::Rect band{padBox.minX() + clearBand.minX() * sx,
                            padBox.maxY() - clearBand.maxY() * sy, clearBand.size.width * sx,
                            clearBand.size.height * sy};
        EXPECT_TRUE(contains(band, inkOnScreen))
            << "text " << str(inkOnScreen) << ", band " << str(band);
    }
}

// The alpha of the labels of a note as the screen draws them, on a canvas of the
// window (origin top left).
struct NoteInk {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;

    // `text` drawn as `label` lays it out.
    void draw(const mx::Label& label, const std::string& text) {
        mx::TextStyle style;
        style.fontName = label.getFontName();
        style.size = label.getFontSize();
        style.box = label.getBox();
        style.align = int(label.getAlignment());
        const mx::Image picture = mx::Director::get().text().render(text, style);
        // The picture hangs from the top of the label's box.
        const mx::Rect box = play::screenBox(&label);
        const int left = int(std::lround(box.minX()));
        const int top = int(std::lround(float(height) - box.maxY()));
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const int cx = left + x;
                const int cy = top + y;
                const uint8_t a = picture.rgba[(size_t(y) * picture.width + x) * 4 + 3];
                if (a > 0 && cx >= 0 && cx < width && cy >= 0 && cy < height) {
                    uint8_t& to = alpha[size_t(cy) * width + cx];
                    to = std::max(to, a);
                }
            }
        }
    }
};

NoteInk blankCanvas(Window win) {
    return {win.width, win.height, std::vector<uint8_t>(size_t(win.width) * win.height)};
}

// Every visible label of the screen (the note is the only text on it).
NoteInk drawnNote(const mx::Node& screen, Window win) {
    NoteInk ink = blankCanvas(win);
    for (const auto& child : screen.getChildren()) {
        const auto* label = dynamic_cast<const mx::Label*>(child.get());
        if (label != nullptr && label->isVisible() && !label->getString().empty()) {
            ink.draw(*label, label->getString());
        }
    }
    return ink;
}

TEST_P(ContentFit, EachTypedLineGrowsFromWhereItStandsInTheFinishedNote) {
    for (int patient = 1; patient <= 2; ++patient) {
        SCOPED_TRACE("patient " + std::to_string(patient));
        Harness h;
        DiagnosisBrace* screen = open<DiagnosisBrace>(h, GetParam(), patient, 1);
        ASSERT_NE(screen, nullptr);
        const std::string finished = screen->noteText().substr(1);
        NoteInk whole = blankCanvas(GetParam());
        whole.draw(*screen->noteLabel(), finished);

        // Half way through each line, and at the end of the first.
        std::vector<size_t> moments;
        size_t lineStart = 0;
        for (size_t end = finished.find('\n'); lineStart < finished.size();
             end = finished.find('\n', lineStart)) {
            end = end == std::string::npos ? finished.size() : end;
            moments.push_back((lineStart + end) / 2);
            if (lineStart == 0) {
                moments.push_back(end);
            }
            lineStart = end + 1;
        }
        for (size_t typed : moments) {
            SCOPED_TRACE(std::to_string(typed) + " characters typed");
            while (screen->typedCount() < int(typed) + 1) {
                h.stepFrames(1);
            }
            const NoteInk now = drawnNote(*screen, GetParam());
            size_t inked = 0;
            size_t astray = 0;
            for (size_t i = 0; i < now.alpha.size(); ++i) {
                inked += now.alpha[i] > 0;
                astray += now.alpha[i] > 0 && whole.alpha[i] == 0;
            }
            EXPECT_GT(inked, 0u) << "the typed text is shown";
            EXPECT_EQ(astray, 0u) << "of " << inked << " inked pixels, off the finished text";
        }
        while (screen->forwardButton() == nullptr || !screen->forwardButton()->isVisible()) {
            h.stepFrames(1);
        }
        EXPECT_EQ(screen->typedNote().lines().size(), 0u);
        EXPECT_TRUE(drawnNote(*screen, GetParam()).alpha == whole.alpha)
            << "the finished note is the label as laid out";
    }
}

TEST_P(ContentFit, FinalPatientAndTableFitTheWindow) {
    for (int patient = 1; patient <= 2; ++patient) {
        SCOPED_TRACE("patient " + std::to_string(patient));
        Harness h;
        FinalBrace* screen = open<FinalBrace>(h, GetParam(), patient, 7);
        ASSERT_NE(screen, nullptr);
        const mx::Rect table = play::screenBox(screen->finalTable());
        // The drawn patient; the clear margins of the picture may reach past the edges.
        const mx::Rect character = drawnScreenBox(screen->character(), h.contentDir());
        const mx::Rect mouth = play::screenBox(screen->mouth());
        const mx::Rect button = play::screenBox(screen->nextPatientButton());
        EXPECT_LE(table.minX(), 0.0f) << "table " << str(table);
        EXPECT_GE(table.maxX(), window().maxX()) << "table " << str(table);
        EXPECT_LE(table.maxY(), window().maxY()) << "table " << str(table);
        EXPECT_TRUE(contains(window(), button)) << "button " << str(button);
        EXPECT_TRUE(contains(window(), character)) << "character " << str(character);
        EXPECT_GE(mouth.minY(), table.maxY())
            << "the table hides the mouth: mouth " << str(mouth) << ", table " << str(table);
        EXPECT_FALSE(character.intersectsRect(button))
            << "character " << str(character) << ", button " << str(button);
    }
}

TEST_P(ContentFit, FinalTableItemsStandWhollyInTheWindow) {
    Harness h;
    FinalBrace* screen = open<FinalBrace>(h, GetParam(), 1, 7);
    ASSERT_NE(screen, nullptr);
    const mx::Sprite* table = screen->finalTable();
    std::optional<mx::Image> picture = decodeContent(h.contentDir(), table->getTextureFile());
    ASSERT_TRUE(picture.has_value());
    // The things standing on the table: the picture's rows above its top board.
    constexpr int kItemRows = 70;
    mx::Image items = *picture;
    items.height = kItemRows;
    items.rgba.resize(size_t(items.width) * kItemRows * 4);
    const mx::Rect drawn = alphaBox(items, 128);
    const mx::Rect box = play::screenBox(table);
    const float scale = box.size.width / picture->width;
    EXPECT_GE(box.minX() + drawn.minX() * scale, 0.0f) << "the left item is cut";
    EXPECT_LE(box.minX() + drawn.maxX() * scale, window().maxX()) << "the right item is cut";
}

TEST_P(ContentFit, FinalButtonsHangClearOfTheBunting) {
    Harness h;
    FinalBrace* screen = open<FinalBrace>(h, GetParam(), 1, 7);
    ASSERT_NE(screen, nullptr);
    const mx::Node* backdrop = play::onlyShowing("final-bg.png");
    const mx::Node* settings = play::onlyShowing("setting.png");
    ASSERT_NE(backdrop, nullptr);
    ASSERT_NE(settings, nullptr);
    for (const mx::Node* button :
         {settings, static_cast<const mx::Node*>(screen->nextPatientButton())}) {
        const mx::Rect box = play::screenBox(button);
        EXPECT_EQ(outlinedPixelsUnder(backdrop, h.contentDir(), box), 0)
            << "bunting or balloons under the button at " << str(box);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ContentFit, kWindowSizes, windowName);

}  // namespace
}  // namespace molarix
