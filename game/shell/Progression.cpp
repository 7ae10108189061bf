/*
 * Keeps each patient's treatment cycle in the store, with one table row per patient naming the
 * keys and the step. startVisit reads those values to choose how a visit opens, and finishVisit
 * writes the ones that the next startVisit will read. No state is held here, so both depend on the
 * store alone.
 */
#include "game/shell/Progression.h"

#include "engine/services/Store.h"
#include "game/shell/StoredKeys.h"

namespace molarix::progression {
namespace {

struct PatientRow {
    PatientKeys keys;
    int stageStep;  // how far a completed visit advances the stage
};

constexpr PatientRow kPatients[] = {
    {{keys::kMouthNumber, keys::kChar1Diag, keys::kPlayingFirst}, 4},
    {{keys::kMouthNumber2, keys::kChar2Diag, keys::kPlayingFirst2}, 2},
};

const PatientRow& rowFor(int patient) {
    return patient == 2 ? kPatients[1] : kPatients[0];
}

}  // namespace

PatientKeys keysFor(int patient) {
    return rowFor(patient).keys;
}

VisitStart startVisit(mx::Store& store, int patient) {
    const PatientKeys k = keysFor(patient);
    // Tested first, so a pending diagnosis comes before even the last stage. Clearing the flag
    // makes it open one visit only.
    if (store.getBool(k.diagnosis)) {
        store.setBool(k.diagnosis, false);
        return VisitStart::Diagnosis;
    }
    if (store.getInt(k.stage) > kLastStage - 1) {
        store.setInt(k.stage, kLastStage);
        return VisitStart::Final;
    }
    if (store.getBool(k.firstVisit)) {
        return VisitStart::Brushing;
    }
    return VisitStart::Cleaning;
}

ScreenId screenFor(VisitStart start) {
    switch (start) {
        case VisitStart::Diagnosis:
            return ScreenId::Diagnosis;
        case VisitStart::Final:
            return ScreenId::Final;
        case VisitStart::Brushing:
            return ScreenId::Brush;
        case VisitStart::Cleaning:
            break;
    }
    return ScreenId::Clean;
}

// From stage 1, patient 1 goes to 5 and then 9, which startVisit clamps to 7; patient 2 goes 3, 5,
// 7. Finishing at 7 returns to 1.
void finishVisit(mx::Store& store, int patient) {
    const PatientRow& row = rowFor(patient);
    store.setBool(row.keys.firstVisit, false);
    int stage = store.getInt(row.keys.stage);
    if (stage >= 1 && stage <= kLastStage - 1) {
        store.setInt(row.keys.stage, stage + row.stageStep);
    } else {
        store.setBool(row.keys.diagnosis, true);
        store.setInt(row.keys.stage, 1);
    }
}

int currentPatient(const mx::Store& store) {
    return store.getInt(keys::kCharacterSelect);
}

int currentStage(const mx::Store& store) {
    return store.getInt(keysFor(currentPatient(store)).stage);
}

}  // namespace molarix::progression
