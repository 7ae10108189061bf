// Driver: the automation driver. Reads one JSON command per line and answers each
// with one JSON object on one line; time passes only through "step". Backed by the
// same in-process harness as the tests.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "harness/Harness.h"

namespace mx {
class Renderer;
}

namespace molarix {

class Driver {
  public:
    // `launch` without a size gives the surface `defaultWidth` x `defaultHeight`.
    explicit Driver(HarnessOptions options, int defaultWidth = 768, int defaultHeight = 1024);
    ~Driver();

    // Answers one line of input; `quit` is set when the driver should stop.
    std::string handle(const std::string& line, bool& quit);
    // Reads commands until end of input or "quit". Returns the exit status.
    int run(std::istream& in, std::ostream& out);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace molarix
