// TypedNote: the lines of a boxed label while it is typed out, each drawn where it
// stands in the finished label. A line being typed grows to the right from the start
// of its finished form instead of re-centring with every character; once the text is
// complete the label itself is shown and the lines go.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Label.h"

namespace molarix {

class TypedNote {
  public:
    // Lays out one empty label per line of `finished` beside `note` (same parent and
    // z-order), as `note` will lay out `finished`; `note` is hidden until done().
    void begin(mx::Label& note, const std::string& finished);
    // One more character of the finished text; '\n' moves on to the next line.
    void type(char c);
    // The note is complete: the lines go and the label is shown.
    void done();

    const std::vector<mx::Label*>& lines() const { return lines_; }

  private:
    mx::Label* note_ = nullptr;
    std::vector<mx::Label*> lines_;
    size_t current_ = 0;
};

}  // namespace molarix
