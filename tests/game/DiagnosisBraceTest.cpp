// The X-ray diagnosis: the machine swinging in, the film under the scanning light,
// the typed note, the forward button and the way on to the brushing screen.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>

#include "game/treatment/DiagnosisBrace.h"
#include "tests/game/GameTest.h"
#include "tests/game/TreatmentPlay.h"

namespace molarix::testing {
namespace {

struct NoteCase {
    int patient;
    std::string typed;  // what the note shows once the typing is done
};

const NoteCase kNotes[] = {
    {1, "Rurora's teeth are in critical\n condition it will take 2 visits\n for a perfect smile."},
    {2, "Divov's teeth are in critical\n condition it will take 3 visits\n for a perfect smile."},
};

// The note pad comes 7.6 s after creation; a character is typed each 0.1 s from then.
constexpr double kTypingStarts = 7.6;

class DiagnosisNote : public GameTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(DiagnosisNote, TypesTheNoteOneSoundACharacterThenShowsTheForwardButton) {
    const NoteCase& c = GetParam();
    DiagnosisBrace* screen = openScreen<DiagnosisBrace>(h, c.patient);
    ASSERT_NE(screen, nullptr);
    const int characters = int(c.typed.size());
    EXPECT_EQ(characters, c.patient == 1 ? 85 : 84);

    h.step(kTypingStarts - 0.05);
    EXPECT_FALSE(screen->notePad()->isVisible());
    h.step(0.1);
    EXPECT_TRUE(screen->notePad()->isVisible());
    EXPECT_EQ(effectCount(h, "typewriter.mp3"), 0);
    h.step(0.1);
    EXPECT_EQ(effectCount(h, "typewriter.mp3"), 1);
    EXPECT_EQ(screen->noteLabel()->getString(), c.typed.substr(0, 1))
        << "the leading space is never shown";

    h.step(0.1 * (characters - 1));
    EXPECT_EQ(effectCount(h, "typewriter.mp3"), characters);
    EXPECT_EQ(screen->noteLabel()->getString(), c.typed);
    ASSERT_NE(screen->forwardButton(), nullptr);
    EXPECT_FALSE(screen->forwardButton()->isVisible()) << "shown on the next tick";
    h.step(0.1);
    EXPECT_TRUE(screen->forwardButton()->isShown());

    h.step(5.0);
    EXPECT_EQ(effectCount(h, "typewriter.mp3"), characters) << "nothing typed past the end";
    EXPECT_EQ(screen->noteLabel()->getString(), c.typed);
    EXPECT_FALSE(screen->isTouchEnabled()) << "the screen takes no touch of its own";
    EXPECT_EQ(h.sceneName(), "DiagnosisBrace") << "the screen waits for the button";
}

INSTANTIATE_TEST_SUITE_P(Patients, DiagnosisNote, ::testing::ValuesIn(kNotes),
                         [](const auto& info) {
                             return "Patient" + std::to_string(info.param.patient);
                         });

class DiagnosisBraceTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        hostBefore = hostNames(h).size();
        screen = openScreen<DiagnosisBrace>(h, 1);
        ASSERT_NE(screen, nullptr);
    }
    DiagnosisBrace* screen = nullptr;
    size_t hostBefore = 0;
};

TEST_F(DiagnosisBraceTest, TheMachineSwingsInAndTheFilmFadesInUnderTheScanningLight) {
    mx::Sprite* arm = screen->middleArm();
    mx::Sprite* head = screen->xrayMachine();
    EXPECT_EQ(arm->getAnchorPoint(), (mx::Vec2{0.5f, 1.0f})) << "it hangs from its top";
    EXPECT_EQ(head->getAnchorPoint(), (mx::Vec2{0.5f, 0.9f}));
    EXPECT_EQ(screen->xrayFilm(), nullptr);
    h.step(1.25);
    EXPECT_GT(arm->getRotation(), 5.0f);
    EXPECT_LT(arm->getRotation(), 40.0f);
    h.step(1.3);
    EXPECT_FLOAT_EQ(arm->getRotation(), 45.0f);
    EXPECT_FLOAT_EQ(head->getRotation(), 0.0f) << "the head turns from 2.6 s";
    h.step(1.6);
    EXPECT_FLOAT_EQ(head->getRotation(), -45.0f) << "level on the screen";
    EXPECT_EQ(screen->xrayFilm(), nullptr);

    h.step(0.3);  // 4.45 s: the film has come
    mx::Sprite* film = screen->xrayFilm();
    ASSERT_NE(film, nullptr);
    mx::Sprite* light = screen->uvLight();
    ASSERT_NE(light, nullptr);
    EXPECT_LT(film->getOpacity(), 20);
    EXPECT_TRUE(light->isShown());
    const mx::Size filmSize = film->getContentSize();
    h.step(0.45);  // 4.9 s, half a pass: the light is at the bottom of the film
    EXPECT_NEAR(light->getPositionY(), 0.2f * filmSize.height, 0.05f * filmSize.height);
    h.step(1.55);
    EXPECT_GT(film->getOpacity(), 100);
    EXPECT_LT(film->getOpacity(), 200);
    h.step(1.05);  // 7.5 s: three passes done, the film is in
    EXPECT_EQ(film->getOpacity(), 255);
    EXPECT_NEAR(light->getPositionY(), 0.84f * filmSize.height, 0.01f);
    EXPECT_TRUE(light->isShown());
    h.step(0.15);
    EXPECT_FALSE(light->isShown()) << "the light goes when the note pad comes";

    EXPECT_EQ(hostNames(h).size(), hostBefore + 1) << "the start message and no advertising";
    EXPECT_EQ(
        h.hostMessages("startFlurry").back(),
        R"({"calling_method_name":"startFlurry","calling_method_params":{"screenName":"Molarix - DiagnosisBrace"}})");
    EXPECT_FALSE(h.director().store().getBool("is_bottom"));
}

// The note is rasterised once, when the note pad comes: the typed lines and the
// finished label show that one picture, and no character makes a picture of its own.
TEST_F(DiagnosisBraceTest, TypingTheNoteMakesNoTextPictureAfterItsLayout) {
    h.step(kTypingStarts + 0.05);
    ASSERT_TRUE(screen->notePad()->isVisible());
    const mx::TextPictures& text = h.director().textPictures();
    const uint64_t laidOut = text.rasterised();
    std::set<const mx::Texture*> shown;
    int frames = 0;
    while (!(screen->forwardButton() && screen->forwardButton()->isVisible()) && frames < 1200) {
        h.stepFrames(1);
        ++frames;
        for (const mx::DrawQuad& q : h.director().lastFrame().quads) {
            if (q.texture->name.rfind("label:", 0) == 0) {
                shown.insert(q.texture.get());
            }
        }
    }
    EXPECT_EQ(screen->typedCount(), int(screen->noteText().size()));
    h.step(2.0);
    EXPECT_EQ(text.rasterised(), laidOut) << "over " << frames << " frames of typing";
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(screen->noteLabel()->isVisible());
}

// A diagnosis left before the text worker reached its note (a child tapping through
// fast, or the worker busy) leaves no layout to be made or kept for nobody.
TEST_F(GameTest, ANoteWhoseScreenIsGoneIsNeverLaidOut) {
    mx::TextPictures& text = h.director().textPictures();
    std::promise<void> busy;
    text.ahead([until = busy.get_future().share()] { until.wait(); });
    openScreen<DiagnosisBrace>(h);  // its note waits behind the busy worker
    h.open(ScreenId::Selection);
    h.stepFrames(2);
    ASSERT_EQ(h.sceneName(), "BraceSelection");
    const uint64_t before = text.rasterised();
    busy.set_value();
    text.finishAhead();
    EXPECT_EQ(text.rasterised(), before);
}

TEST_F(DiagnosisBraceTest, TwoPressesOfTheForwardButtonLeaveOnceForTheBrushingScreen) {
    h.step(kTypingStarts + 8.7);
    mx::MenuItemImage* forward = screen->forwardButton();
    ASSERT_TRUE(forward && forward->isShown());
    mx::Sprite* film = screen->xrayFilm();
    const double pressed = h.time();
    tap(h, forward);
    EXPECT_EQ(effectCount(h, "click.mp3"), 1);
    h.step(0.55);
    EXPECT_EQ(film->getOpacity(), 0) << "the film fades out in 0.5 s";
    tap(h, forward);
    EXPECT_EQ(effectCount(h, "click.mp3"), 2);
    EXPECT_EQ(countHost(h, "finishFlurry"), 0);
    h.step(pressed + 0.95 - h.time());
    EXPECT_EQ(h.sceneName(), "DiagnosisBrace");
    h.step(0.1);
    EXPECT_EQ(h.sceneName(), "BrushBrace") << "at once, 1.0 s after the first press";
    h.step(2.0);
    auto finishes = h.hostMessages("finishFlurry");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_NE(finishes[0].find("\"Molarix - DiagnosisBrace\""), std::string::npos);
    auto scenes = eventsOfType(h, "scene");
    EXPECT_EQ(*scenes.back().event.field("name"), "BrushBrace");
    EXPECT_EQ(*scenes[scenes.size() - 2].event.field("name"), "DiagnosisBrace")
        << "one change only";
}

TEST_F(DiagnosisBraceTest, BackKeyDuringTheTypingLeavesForTheTitleAndStopsTheTypewriter) {
    h.step(kTypingStarts + 2.0);
    const int typed = effectCount(h, "typewriter.mp3");
    EXPECT_GT(typed, 10);
    expectBackKeyLeavesForTheTitle(h, "Molarix - DiagnosisBrace");
    EXPECT_EQ(effectCount(h, "typewriter.mp3"), typed) << "the typing stops with the screen";
}

}  // namespace
}  // namespace molarix::testing
