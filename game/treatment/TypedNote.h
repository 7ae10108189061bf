// TypedNote: a boxed label typed out line by line. The finished text is laid out and
// rasterised once, as the label itself will show it, ahead of the typing and away
// from the game thread where there are threads; each line then shows a growing part
// of that picture, from the start of the line to the end of its last typed character,
// so a line grows to the right from where it stands in the finished note and no
// picture is made per character. Once the text is complete the label itself is shown
// (with the same picture) and the lines go.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Label.h"
#include "engine/core/Texture.h"

namespace molarix {

class NoteLine;
struct NoteLayout;

class TypedNote {
  public:
    // Starts laying out `finished` as `note` will show it.
    void prepare(const mx::Label& note, const std::string& finished);
    // Hands the laid-out picture to the renderer a band at a time, ahead of the
    // typing; true once it is all there or there is nothing to hand over yet.
    bool uploadAhead();
    // Lays out one line beside `note` (same parent and z-order) for each line of
    // `finished` (prepared before, or now); `note` is hidden until done().
    void begin(mx::Label& note, const std::string& finished);
    // One more character of the finished text; '\n' moves on to the next line.
    void type(char c);
    // The note is complete: the lines go and the label is shown.
    void done();

  private:
    // The laid-out picture becomes the finished text's shared picture.
    void adoptLaidOut();

    mx::Label* note_ = nullptr;
    std::shared_ptr<NoteLayout> layout_;
    std::shared_future<void> laidOut_;
    mx::TexturePtr finished_;  // held until the label shows it too
    std::vector<NoteLine*> lines_;
    size_t current_ = 0;
};

}  // namespace molarix
