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
        const mx::Image text = mx::Director::get().textPictures().render(note->getString(), style);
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

// The alpha of text on a canvas of the window (origin top left).
struct NoteInk {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;

    // The texels [sx, sx + w) x [sy, sy + h) of `picture` with their top left corner at
    // (left, top) of the canvas.
    void draw(const mx::Image& picture, int left, int top, int sx = 0, int sy = 0, int w = -1,
              int h = -1) {
        w = w < 0 ? picture.width : w;
        h = h < 0 ? picture.height : h;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int cx = left + x;
                const int cy = top + y;
                const uint8_t a =
                    picture.rgba[(size_t(sy + y) * picture.width + size_t(sx + x)) * 4 + 3];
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

mx::TextStyle lineStyleOf(const mx::Label& label) {
    mx::TextStyle style;
    style.fontName = label.getFontName();
    style.size = label.getFontSize();
    return style;
}

// `text` as `label` lays it out: the picture hangs from the top of the label's box.
NoteInk laidOut(const mx::Label& label, const std::string& text, Window win) {
    NoteInk ink = blankCanvas(win);
    const mx::Image picture = mx::Director::get().textPictures().render(text, label.textStyle());
    const mx::Rect box = play::screenBox(&label);
    ink.draw(picture, int(std::lround(box.minX())),
             int(std::lround(float(win.height) - box.maxY())));
    return ink;
}

// The text the last frame drew: every quad of a text picture (the note is the only
// text on the screen), each the part of its picture its texture coordinates take.
NoteInk drawnText(Window win) {
    NoteInk ink = blankCanvas(win);
    for (const mx::DrawQuad& q : mx::Director::get().lastFrame().quads) {
        if (q.texture->name.rfind("label:", 0) != 0) {
            continue;
        }
        const mx::Image& picture = q.texture->image;
        ink.draw(picture, int(std::lround(q.corners[3].x)),
                 int(std::lround(float(win.height) - q.corners[3].y)),
                 int(std::lround(q.u0 * float(picture.width))),
                 int(std::lround(q.v1 * float(picture.height))),
                 int(std::lround((q.u1 - q.u0) * float(picture.width))),
                 int(std::lround((q.v0 - q.v1) * float(picture.height))));
    }
    return ink;
}

int inkLeft(const mx::Image& image, int fromRow, int toRow) {
    int left = image.width;
    for (int y = fromRow; y <= toRow && y < image.height; ++y) {
        for (int x = 0; x < left; ++x) {
            if (image.rgba[(size_t(y) * image.width + x) * 4 + 3] > 0) {
                left = x;
            }
        }
    }
    return left;
}

// While the note is typed, the screen shows each line's typed characters as the
// rasteriser draws them, standing where that line stands in the finished note; once
// typed, the note is the label's own picture.
TEST_P(ContentFit, EachTypedLineGrowsFromWhereItStandsInTheFinishedNote) {
    const Window win = GetParam();
    for (int patient = 1; patient <= 2; ++patient) {
        SCOPED_TRACE("patient " + std::to_string(patient));
        Harness h;
        DiagnosisBrace* screen = open<DiagnosisBrace>(h, win, patient, 1);
        ASSERT_NE(screen, nullptr);
        const mx::Label& note = *screen->noteLabel();
        const std::string finished = screen->noteText().substr(1);
        const mx::TextStyle lineStyle = lineStyleOf(note);
        mx::TextPictures& raster = mx::Director::get().textPictures();

        // Each line of the finished note: its text, and where its own picture goes so
        // that its ink lies on that line's ink in the finished picture.
        struct Line {
            std::string text;
            int left = 0;
            int top = 0;
        };
        std::vector<Line> lines;
        const mx::Image whole = raster.render(finished, note.textStyle());
        const auto runs = inkRows(whole);
        const mx::Rect box = play::screenBox(&note);
        size_t from = 0;
        for (const auto& run : runs) {
            const size_t end = std::min(finished.find('\n', from), finished.size());
            Line line{finished.substr(from, end - from)};
            const mx::Image alone = raster.render(line.text, lineStyle);
            const auto aloneRuns = inkRows(alone);
            ASSERT_FALSE(aloneRuns.empty());
            line.left = int(std::lround(box.minX())) + inkLeft(whole, run.first, run.second) -
                        inkLeft(alone, 0, alone.height - 1);
            line.top = int(std::lround(float(win.height) - box.maxY())) + run.first -
                       aloneRuns.front().first;
            lines.push_back(line);
            from = end + 1;
        }
        ASSERT_EQ(lines.size(), 3u);

        // What the screen must show once `typed` characters are typed.
        auto expected = [&](size_t typed) {
            NoteInk ink = blankCanvas(win);
            size_t start = 0;
            for (const Line& line : lines) {
                const size_t shown = std::min(line.text.size(), typed - std::min(typed, start));
                if (shown > 0) {
                    ink.draw(raster.render(line.text.substr(0, shown), lineStyle), line.left,
                             line.top);
                }
                start += line.text.size() + 1;
            }
            return ink;
        };

        // The first character, half way through each line, the end of the first line
        // and the first character after its break.
        const size_t firstBreak = finished.find('\n');
        std::vector<size_t> moments{1, firstBreak, firstBreak + 2};
        for (size_t start = 0, n = 0; n < lines.size(); start += lines[n].text.size() + 1, ++n) {
            moments.push_back(start + lines[n].text.size() / 2);
        }
        std::sort(moments.begin(), moments.end());
        for (size_t typed : moments) {
            SCOPED_TRACE(std::to_string(typed) + " characters typed");
            while (screen->typedCount() < int(typed) + 1) {
                h.stepFrames(1);
            }
            const NoteInk now = drawnText(win);
            EXPECT_GT(
                std::count_if(now.alpha.begin(), now.alpha.end(), [](uint8_t a) { return a; }), 0);
            EXPECT_TRUE(now.alpha == expected(typed).alpha);
        }
        while (screen->forwardButton() == nullptr || !screen->forwardButton()->isVisible()) {
            h.stepFrames(1);
        }
        EXPECT_TRUE(note.isVisible());
        EXPECT_TRUE(drawnText(win).alpha == laidOut(note, finished, win).alpha)
            << "the finished note is the label as laid out";
        EXPECT_TRUE(expected(finished.size()).alpha == laidOut(note, finished, win).alpha)
            << "the typed lines were where the finished note has them";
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
