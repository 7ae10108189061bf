// The patients' progression: which screen a pick opens and what the final screen
// writes, for both patients and every combination of their keys.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "game/shell/Progression.h"
#include "tests/game/GameTest.h"

namespace molarix::testing {
namespace {

using progression::VisitStart;

struct PatientKeys {
    int patient;
    const char* stage;
    const char* diagnosis;
    const char* firstVisit;
};
// The order matters: the tests below find a patient's keys at index patient - 1 and the other
// patient's at 2 - patient.
const PatientKeys kPatients[] = {{1, "mouthNumber", "char1Diag", "playingFirst"},
                                 {2, "mouthNumber2", "char2Diag", "playingFirst2"}};

class Progression : public GameTest {};

TEST_F(Progression, PickFollowsTheFirstRuleThatHoldsForEveryCombination) {
    mx::Store& store = h.director().store();
    for (const PatientKeys& p : kPatients) {
        for (bool diagnosis : {true, false}) {
            for (bool firstVisit : {true, false}) {
                for (int stage = 0; stage <= 9; ++stage) {
                    // All three keys are written again for each combination, because startVisit
                    // itself changes the diagnosis flag and sometimes the stage.
                    store.setBool(p.diagnosis, diagnosis);
                    store.setBool(p.firstVisit, firstVisit);
                    store.setInt(p.stage, stage);
                    // The order of the conditions is the rule under test. With no diagnosis due,
                    // stage 8 and the first-visit flag set, the result is Final, since the stage
                    // is looked at before the flag.
                    VisitStart expected = diagnosis    ? VisitStart::Diagnosis
                                          : stage > 6  ? VisitStart::Final
                                          : firstVisit ? VisitStart::Brushing
                                                       : VisitStart::Cleaning;
                    SCOPED_TRACE(::testing::Message()
                                 << "patient " << p.patient << " diag " << diagnosis << " first "
                                 << firstVisit << " stage " << stage);
                    EXPECT_EQ(progression::startVisit(store, p.patient), expected);
                    EXPECT_FALSE(store.getBool(p.diagnosis));
                    EXPECT_EQ(store.getBool(p.firstVisit), firstVisit);
                    // Only a pick that opens the final screen changes the stage, bringing 7, 8 or
                    // 9 to 7. With a diagnosis due, stage 9 stays 9.
                    int stageAfter = (!diagnosis && stage > 6) ? 7 : stage;
                    EXPECT_EQ(store.getInt(p.stage), stageAfter);
                }
            }
        }
    }
}

TEST_F(Progression, FinalScreenAdvancesEachPatientByItsOwnStep) {
    mx::Store& store = h.director().store();
    struct Case {
        int patient;
        int stage;
        int stageAfter;
        bool diagnosisAfter;
    };
    // Patient 1 moves on by 4 and patient 2 by 2. From stage 7 or above, and for patient 1 also
    // from 0, the stage returns to 1 and a new diagnosis falls due.
    const Case cases[] = {{1, 1, 5, false}, {1, 5, 9, false}, {1, 6, 10, false}, {1, 7, 1, true},
                          {1, 0, 1, true},  {2, 1, 3, false}, {2, 3, 5, false},  {2, 5, 7, false},
                          {2, 7, 1, true},  {2, 12, 1, true}};
    for (const Case& c : cases) {
        const PatientKeys& p = kPatients[c.patient - 1];
        store.setInt(p.stage, c.stage);
        // Both flags start opposite to what finishVisit may have to write, so a diagnosis that is
        // due afterwards, or a cleared first-visit flag, must be its doing.
        store.setBool(p.diagnosis, false);
        store.setBool(p.firstVisit, true);
        progression::finishVisit(store, c.patient);
        EXPECT_EQ(store.getInt(p.stage), c.stageAfter) << c.patient << "/" << c.stage;
        EXPECT_EQ(store.getBool(p.diagnosis), c.diagnosisAfter) << c.patient << "/" << c.stage;
        EXPECT_FALSE(store.getBool(p.firstVisit));
    }
}

TEST_F(Progression, WholeCyclesMatchTheVisitCountsAndPatientsStayIndependent) {
    mx::Store& store = h.director().store();
    // The outer list holds one entry per visit, the inner one the result of each pick within that
    // visit.
    struct Cycle {
        int patient;
        std::vector<std::vector<VisitStart>> visits;
    };
    // The first screen of each visit, and whether the diagnosis came first.
    const Cycle cycles[] = {
        {1,
         {{VisitStart::Diagnosis, VisitStart::Brushing},
          {VisitStart::Cleaning},
          {VisitStart::Final},
          {VisitStart::Diagnosis, VisitStart::Cleaning}}},
        {2,
         {{VisitStart::Diagnosis, VisitStart::Brushing},
          {VisitStart::Cleaning},
          {VisitStart::Cleaning},
          {VisitStart::Final},
          {VisitStart::Diagnosis, VisitStart::Cleaning}}},
    };
    // From stage 1, patient 1 goes 1, 5, 9: the third visit opens the final screen, which sets 9
    // to 7, and finishing returns to 1 with a diagnosis due. Patient 2 goes 1, 3, 5, 7 and so has
    // one more cleaning visit. The last visit ends in Cleaning, not Brushing, because the
    // first-visit flag stays cleared.
    for (const Cycle& cycle : cycles) {
        // A copy of the whole store, taken before this patient's visits, to compare the other
        // patient's keys with at the end.
        const auto before = store.all();
        const PatientKeys& other = kPatients[2 - cycle.patient];
        for (const auto& visit : cycle.visits) {
            // A diagnosis visit is left after the diagnosis and the patient picked again.
            for (VisitStart expected : visit) {
                EXPECT_EQ(progression::startVisit(store, cycle.patient), expected)
                    << "patient " << cycle.patient;
            }
            // Called once per visit, not per pick: leaving after the diagnosis does not advance
            // the stage.
            progression::finishVisit(store, cycle.patient);
        }
        for (const char* key : {other.stage, other.diagnosis, other.firstVisit}) {
            EXPECT_EQ(store.all().at(key).text, before.at(key).text) << key;
        }
    }
}

}  // namespace
}  // namespace molarix::testing
