// Whole treatments, played by touch alone from a first launch: both patients in turn
// through two complete cycles of visits. After every visit the stored keys and the
// screens the visit passed through must follow the cycle of each patient, the other
// patient's keys must not have moved, and every screen must have sent its own
// analytics names and advertising calls.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "hosts/desktop/Autoplay.h"
#include "tests/game/GameTest.h"

namespace molarix::testing {
namespace {

using Screens = std::vector<std::string>;

// One visit of a patient's cycle: the screens after the selection, and the keys after.
struct VisitRow {
    Screens screens;
    int stage;
    bool diagnosisDue;
};

const Screens kFirstVisit = {"DiagnosisBrace", "BrushBrace", "DrillBrace", "WireBrace",
                             "FinalBrace"};
const Screens kLaterVisit = {"CleanBrace", "DrillBrace", "WireBrace", "FinalBrace"};
const Screens kFinalOnly = {"FinalBrace"};

// The cycles, visit by visit; then the cycle starts over.
const std::vector<VisitRow> kCycle[3] = {
    {},
    {{kFirstVisit, 5, false}, {kLaterVisit, 9, false}, {kFinalOnly, 1, true}},
    {{kFirstVisit, 3, false},
     {kLaterVisit, 5, false},
     {kLaterVisit, 7, false},
     {kFinalOnly, 1, true}},
};

// What each screen sends between its "startFlurry" and its "finishFlurry".
struct MessageRow {
    const char* screen;
    const char* startName;
    const char* finishName;
    Screens ads;
};
const MessageRow kMessages[] = {
    {"DiagnosisBrace", "Molarix - DiagnosisBrace", "Molarix - DiagnosisBrace", {}},
    {"CleanBrace", "Molarix - CleanBrace", "Molarix -CleanBrace ", {}},
    {"BrushBrace", "Molarix - BrushBrace", "Molarix - BrushBrace", {"callLeadBoltDirectDeal"}},
    {"DrillBrace",
     "Molarix : DrillBrace",
     "Molarix : DrillBrace",
     {"calladmob", "initializeLeadBoltWithDirectDeal"}},
    {"WireBrace", "Molarix - WireBrace", "Molarix - WireBrace", {"callLeadBoltDirectDeal"}},
    {"FinalBrace", "Molarix - FinalBrace", "Molarix - FinalBrace", {"callAdmobIntersitial"}},
};

struct Keys {
    const char* stage;
    const char* diagnosis;
    const char* firstVisit;
};
const Keys kKeys[3] = {{},
                       {"mouthNumber", "char1Diag", "playingFirst"},
                       {"mouthNumber2", "char2Diag", "playingFirst2"}};

std::string screenNameIn(const std::string& json) {
    const std::string key = "\"screenName\":\"";
    const size_t at = json.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const size_t from = at + key.size();
    return json.substr(from, json.find('"', from) - from);
}

std::map<std::string, std::string> keysOf(const mx::Store& store, int patient) {
    const Keys& k = kKeys[patient];
    return {{k.stage, std::to_string(store.getInt(k.stage))},
            {k.diagnosis, store.getBool(k.diagnosis) ? "true" : "false"},
            {k.firstVisit, store.getBool(k.firstVisit) ? "true" : "false"}};
}

class WholeTreatments : public GameTest {
  protected:
    // Checks the visit that has just ended: from its selection to the next selection.
    void checkVisit(int visit, size_t eventsFrom) {
        const FinishedScreen& last = bot->finished().back();
        const int patient = last.patient;
        SCOPED_TRACE("visit " + std::to_string(visit) + ", patient " + std::to_string(patient));
        const int ofPatient = visitsOf[patient]++;
        const std::vector<VisitRow>& cycle = kCycle[patient];
        const VisitRow& row = cycle[size_t(ofPatient) % cycle.size()];

        // The screens the visit showed, and the messages each sent.
        Screens shown;
        std::vector<std::vector<const mx::Event*>> sent;  // host events, by screen
        const auto& events = h.allEvents();
        for (size_t i = eventsFrom; i < events.size(); ++i) {
            const mx::Event& e = events[i].event;
            if (e.type == "scene") {
                shown.push_back(*e.field("name"));
            } else if (e.type == "host") {
                if (*e.field("name") == "startFlurry") {
                    sent.emplace_back();
                }
                if (!sent.empty()) {
                    sent.back().push_back(&e);
                }
            }
        }
        Screens expected = row.screens;
        expected.push_back("BraceSelection");
        EXPECT_EQ(shown, expected);
        // The first group is the visit's first screen's; the last, the next selection's.
        ASSERT_EQ(sent.size(), row.screens.size() + 1);
        for (size_t s = 0; s < row.screens.size(); ++s) {
            checkMessages(row.screens[s], sent[s]);
        }

        const mx::Store& store = h.director().store();
        EXPECT_EQ(store.getInt("characerSelect"), patient);
        EXPECT_EQ(store.getInt(kKeys[patient].stage), row.stage);
        EXPECT_EQ(store.getBool(kKeys[patient].diagnosis), row.diagnosisDue);
        EXPECT_FALSE(store.getBool(kKeys[patient].firstVisit));
        EXPECT_EQ(keysOf(store, 3 - patient), keysBefore[3 - patient])
            << "the other patient's keys";
    }

    void checkMessages(const std::string& screen, const std::vector<const mx::Event*>& sent) {
        SCOPED_TRACE(screen);
        const MessageRow* row = nullptr;
        for (const MessageRow& r : kMessages) {
            row = screen == r.screen ? &r : row;
        }
        ASSERT_NE(row, nullptr);
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(screenNameIn(*sent.front()->field("json")), row->startName);
        EXPECT_EQ(*sent.back()->field("name"), "finishFlurry");
        EXPECT_EQ(screenNameIn(*sent.back()->field("json")), row->finishName);
        Screens ads;
        for (size_t i = 1; i + 1 < sent.size(); ++i) {
            ads.push_back(*sent[i]->field("name"));
            EXPECT_EQ(sent[i]->field("params"), nullptr) << ads.back() << " carries nothing";
        }
        EXPECT_EQ(ads, row->ads);
    }

    std::unique_ptr<Autoplay> bot;
    int visitsOf[3] = {};
    std::map<std::string, std::string> keysBefore[3];  // each patient's, as the visit began
};

TEST_F(WholeTreatments, BothPatientsPlayTwoWholeCyclesByTouch) {
    // Patient 1's cycle has three visits, patient 2's four: in turns, patient 2's second
    // cycle ends with the sixteenth visit.
    constexpr int kVisits = 16;
    AutoplayOptions options;
    options.visits = kVisits;
    options.out = nullptr;
    bot = std::make_unique<Autoplay>(options);

    // A visit's events run from the selection that starts it to the one that follows.
    size_t visitFrom = 0;
    bool selectionShown = false;
    int checked = 0;
    constexpr int kMostFrames = 60 * 60 * 60;  // an hour of game time
    for (int frame = 0; frame < kMostFrames && !bot->done(); ++frame) {
        h.stepFrames(1);
        bot->update();
        const bool boundary =
            (!selectionShown && !bot->finished().empty()) || bot->visitsPlayed() > checked;
        if (!boundary) {
            continue;
        }
        if (bot->visitsPlayed() > checked) {
            checkVisit(++checked, visitFrom);
            if (HasFatalFailure()) {
                return;
            }
        }
        selectionShown = true;
        visitFrom = h.allEvents().size();
        for (int patient = 1; patient <= 2; ++patient) {
            keysBefore[patient] = keysOf(h.director().store(), patient);
        }
    }
    EXPECT_EQ(bot->exitStatus(), 0) << bot->failure();
    EXPECT_EQ(checked, kVisits);
    EXPECT_EQ(visitsOf[1], 8);
    EXPECT_EQ(visitsOf[2], 8);
}

}  // namespace
}  // namespace molarix::testing
