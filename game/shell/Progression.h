// Progression: the patients' treatment cycle in one place. Which stored keys hold a
// patient's stage, diagnosis flag and first-visit flag; which screen a pick opens
// (and what the pick writes); how the final screen advances a patient.
#pragma once

#include "game/shell/ScreenId.h"

namespace mx {
class Store;
}

namespace molarix::progression {

// The patients the selection offers.
inline constexpr int kFirstPatient = 1;
inline constexpr int kLastPatient = 2;
// The last stage of the teeth; its visit is the final screen alone.
inline constexpr int kLastStage = 7;

struct PatientKeys {
    const char* stage;       // also the number of the mouth picture
    const char* diagnosis;   // the next visit opens with the diagnosis
    const char* firstVisit;  // no visit completed yet
};

// The keys of patient 1 or 2 (any other number gets patient 1's).
PatientKeys keysFor(int patient);

// The screen a visit opens with, by the rule that chose it.
enum class VisitStart {
    Diagnosis = 1,  // the diagnosis flag is set
    Final = 2,      // the teeth are at their last stage
    Brushing = 3,   // the first visit is not finished yet
    Cleaning = 4,   // every later visit
};

// Chooses the first screen of `patient`'s visit and makes the stored writes the
// choice implies (the diagnosis flag cleared, or the stage clamped to the last).
VisitStart startVisit(mx::Store& store, int patient);

// The screen a visit that starts by this rule opens with.
ScreenId screenFor(VisitStart start);

// What the final screen writes for `patient`: the first visit is over; a stage of 1
// to 6 advances (by 4 for patient 1, by 2 for patient 2), any other stage starts the
// cycle over with the diagnosis.
void finishVisit(mx::Store& store, int patient);

// The patient of the current visit and that patient's stage.
int currentPatient(const mx::Store& store);
int currentStage(const mx::Store& store);

}  // namespace molarix::progression
