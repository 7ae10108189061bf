// Shared helpers of the game tests: a launched game on a fresh data folder, taps on
// nodes found in the tree, and look-ups in the reported events.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/Harness.h"

namespace molarix::testing {

// Options for a game whose data folder is `dir`.
inline HarnessOptions onData(const std::string& dir) {
    HarnessOptions o;
    o.dataDir = dir;
    return o;
}

// Taps the centre of a node (began and ended there, one frame apart).
void tap(Harness& h, const mx::Node* node);
// The single node showing `file`; fails the test when there is not exactly one.
mx::Node* only(Harness& h, const std::string& file);

// The names of the host messages since launch, in order.
std::vector<std::string> hostNames(const Harness& h);
int countHost(const Harness& h, const std::string& name);
// Events of a type since launch.
std::vector<TimedEvent> eventsOfType(const Harness& h, const std::string& type);
// The time of the first host message of a name, or -1.
double firstHostTime(const Harness& h, const std::string& name);
// Whether a log line with this exact text was written.
bool logged(const Harness& h, const std::string& text);

// A game on a fresh data folder, launched at 768 x 1024.
class GameTest : public ::testing::Test {
  protected:
    void SetUp() override { h.launch(768, 1024); }
    Harness h;
};

}  // namespace molarix::testing
