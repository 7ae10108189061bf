// ProgressCheck: whether the stored progress holds only values the game itself can
// write (stages each patient can reach, a known patient, the stored flags still
// flags), for the monkey, the kill test and the tests.
#pragma once

#include <string>

namespace mx {
class Store;
}

namespace molarix {

// Empty when every progress key holds a value the game can produce; otherwise the
// first that does not ("mouthNumber = 4").
std::string progressProblem(const mx::Store& store);

}  // namespace molarix
