#include "game/treatment/TypedNote.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/Backend.h"
#include "engine/core/Director.h"

namespace molarix {
namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// The left-most column with ink in rows [from, to) of `image`; -1 when there is none.
int inkLeft(const mx::Image& image, int from, int to) {
    int found = -1;
    for (int y = std::max(0, from); y < std::min(to, image.height); ++y) {
        const uint8_t* row = image.rgba.data() + size_t(y) * image.width * 4;
        const int limit = found < 0 ? image.width : found;
        for (int x = 0; x < limit; ++x) {
            if (row[x * 4 + 3] > 0) {
                found = x;
                break;
            }
        }
    }
    return found;
}

}  // namespace

void TypedNote::begin(mx::Label& note, const std::string& finished) {
    note_ = &note;
    lines_.clear();
    current_ = 0;
    mx::Node* parent = note.getParent();
    if (parent == nullptr) {
        return;
    }
    const std::vector<std::string> text = splitLines(finished);
    mx::TextRasterizer& raster = mx::Director::get().text();
    mx::TextStyle lineStyle;
    lineStyle.fontName = note.getFontName();
    lineStyle.size = note.getFontSize();

    // Where the rasteriser puts each line in the finished label: the left-most ink of
    // the line's band there, less the left-most ink of the line drawn on its own.
    // The box's width lays the lines out; a zero height keeps the picture as tall as
    // the text instead of the whole box.
    mx::TextStyle boxed = lineStyle;
    boxed.box = {note.getBox().width, 0.0f};
    boxed.align = int(note.getAlignment());
    const mx::Image whole = raster.render(finished, boxed);
    const int oneLine = raster.render("X", lineStyle).height;
    const int lineStep = raster.render("X\nX", lineStyle).height - oneLine;

    const mx::Vec2 anchor = note.getAnchorPoint();
    const float left = note.getPositionX() - anchor.x * note.getBox().width;
    const float top = note.getPositionY() + (1.0f - anchor.y) * note.getBox().height;
    for (size_t n = 0; n < text.size(); ++n) {
        const int bandTop = int(n) * lineStep;
        const int wholeInk = inkLeft(whole, bandTop, bandTop + lineStep);
        const mx::Image alone = text[n].empty() ? mx::Image() : raster.render(text[n], lineStyle);
        const int aloneInk = inkLeft(alone, 0, alone.height);
        const int x = wholeInk >= 0 && aloneInk >= 0 ? wholeInk - aloneInk : 0;
        auto line = mx::Label::create("", note.getFontName(), note.getFontSize());
        line->setColor(note.getColor());
        line->setAnchorPoint({0.0f, 1.0f});
        line->setPosition(left + float(x), top - float(bandTop));
        lines_.push_back(parent->addChild(std::move(line), note.getLocalZOrder()));
    }
    note.setVisible(false);
}

void TypedNote::type(char c) {
    if (c == '\n') {
        ++current_;
    } else if (current_ < lines_.size()) {
        lines_[current_]->setString(lines_[current_]->getString() + c);
    }
}

void TypedNote::done() {
    for (mx::Label* line : lines_) {
        line->removeFromParent();
    }
    lines_.clear();
    if (note_ != nullptr) {
        note_->setVisible(true);
    }
}

}  // namespace molarix
