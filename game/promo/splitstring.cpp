/*
 * Splits text in two ways: androidSpliteString keeps empty pieces so that positions hold, while
 * split drops them unless told otherwise.
 */
#include "game/promo/splitstring.h"

namespace molarix {

std::vector<std::string> splitstring::androidSpliteString(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // "a$$b" gives "a", "" and "b".
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string>& splitstring::split(char separator, int keepEmpty) {
    pieces_.clear();
    size_t start = 0;
    for (size_t at = text_.find(separator); at != std::string::npos;
         at = text_.find(separator, start)) {
        // "a,,b," gives "a" and "b" with keepEmpty 0, and "a", "" and "b" with 1.
        if (at > start || keepEmpty == 1) {
            pieces_.push_back(text_.substr(start, at - start));
        }
        start = at + 1;
    }
    if (start < text_.size()) {
        pieces_.push_back(text_.substr(start));
    }
    return pieces_;
}

std::vector<std::string> splitstring::SpliteString(const std::string& text) {
    splitstring splitter(text);
    // Returned by value, because split's reference points into the local splitter.
    return splitter.split(',', 0);
}

}  // namespace molarix
