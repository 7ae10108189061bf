// splitstring: the small string splitter of the promotion feed. The feed's four
// lists are joined with "$"; androidSpliteString takes them apart again.
#pragma once

#include <string>
#include <vector>

namespace molarix {

class splitstring {
  public:
    splitstring() = default;
    explicit splitstring(std::string text) : text_(std::move(text)) {}

    // The pieces between every "$", in order; empty pieces stay, and the rest after
    // the last "$" is always added (an empty text gives one empty piece).
    static std::vector<std::string> androidSpliteString(const std::string& text);
    // Splits the held text at `separator`. Empty pieces are kept only when
    // `keepEmpty` is 1; the rest after the last separator only when it is not empty.
    std::vector<std::string>& split(char separator, int keepEmpty);
    // The text's pieces between commas, empty ones skipped.
    static std::vector<std::string> SpliteString(const std::string& text);

    const std::string& text() const { return text_; }
    const std::vector<std::string>& pieces() const { return pieces_; }

  private:
    std::string text_;
    std::vector<std::string> pieces_;
};

}  // namespace molarix
