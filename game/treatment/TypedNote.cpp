#include "game/treatment/TypedNote.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/core/Backend.h"
#include "engine/core/Director.h"
#include "engine/core/RenderList.h"

namespace molarix {

// One line of the note: the band of the finished picture that holds it, shown from
// its left end as far as its characters are typed.
class NoteLine : public mx::Node {
  public:
    NoteLine(mx::TexturePtr picture, int left, int top, int height, std::vector<int> ends)
        : picture_(std::move(picture)), left_(left), top_(top), ends_(std::move(ends)) {
        setContentSize({float(ends_.empty() ? 0 : ends_.back()), float(std::max(0, height))});
    }

    // One more character of the line is shown.
    void typeOne() { typed_ = std::min(typed_ + 1, ends_.size()); }

  protected:
    void draw(mx::RenderList& out, const mx::AffineTransform& world, float opacity) const override {
        const int shown = typed_ == 0 ? 0 : std::min(ends_[typed_ - 1], picture_->width() - left_);
        const float height = getContentSize().height;
        if (shown <= 0 || height <= 0 || opacity <= 0) {
            return;
        }
        const mx::Color3B c = getColor();
        out.addRect(picture_, world, {float(shown), height},
                    {c.r, c.g, c.b, uint8_t(std::lround(opacity * 255.0f))});
        mx::DrawQuad& quad = out.quads.back();
        const float w = float(picture_->width());
        const float h = float(picture_->height());
        quad.u0 = float(left_) / w;
        quad.u1 = float(left_ + shown) / w;
        quad.v0 = (float(top_) + height) / h;
        quad.v1 = float(top_) / h;
    }

  private:
    mx::TexturePtr picture_;
    int left_;  // where the line starts in the picture
    int top_;
    std::vector<int> ends_;  // where each of its characters ends, from `left_`
    size_t typed_ = 0;
};

namespace {

// The note's picture goes to the renderer in bands of this much a frame.
constexpr size_t kUploadBytesAFrame = 64 * 1024;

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

// The finished note as its label shows it, and where each of its lines stands in
// that picture: filled away from the game thread, read once it is done.
struct NoteLayout {
    std::string text;
    mx::TextStyle style;
    mx::Image picture;
    struct Line {
        int left = 0;
        int top = 0;
        int height = 0;
        std::vector<int> ends;
    };
    std::vector<Line> lines;
};

namespace {

void layOut(mx::TextPictures& text, NoteLayout& layout) {
    layout.picture = text.pictureImage(layout.text, layout.style);
    const mx::Image& whole = layout.picture;
    if (!whole.hasPixels()) {
        return;
    }
    mx::TextStyle lineStyle;
    lineStyle.fontName = layout.style.fontName;
    lineStyle.size = layout.style.size;
    const int oneLine = text.render("X", lineStyle).height;
    const int lineStep = text.render("X\nX", lineStyle).height - oneLine;
    // Where the rasteriser puts each line in the finished picture: the left-most ink
    // of the line's band there, less the left-most ink of the line drawn on its own.
    const std::vector<std::string> lines = splitLines(layout.text);
    for (size_t n = 0; n < lines.size(); ++n) {
        NoteLayout::Line line;
        line.top = int(n) * lineStep;
        const int wholeInk = inkLeft(whole, line.top, line.top + lineStep);
        const mx::Image alone = lines[n].empty() ? mx::Image() : text.render(lines[n], lineStyle);
        const int aloneInk = inkLeft(alone, 0, alone.height);
        line.left = wholeInk >= 0 && aloneInk >= 0 ? wholeInk - aloneInk : 0;
        line.height = std::min(oneLine, whole.height - line.top);
        line.ends = text.prefixWidths(lines[n], lineStyle);
        layout.lines.push_back(std::move(line));
    }
}

}  // namespace

void TypedNote::prepare(const mx::Label& note, const std::string& finished) {
    auto layout = std::make_shared<NoteLayout>();
    layout->text = finished;
    layout->style = note.textStyle();
    layout_ = layout;
    mx::TextPictures& text = mx::Director::get().textPictures();
    // The work holds the layout only while it runs: a note whose screen has gone by the
    // time its turn comes is not laid out, and one laid out is not kept for nobody.
    laidOut_ = text.ahead([&text, weak = std::weak_ptr<NoteLayout>(layout)] {
        if (std::shared_ptr<NoteLayout> wanted = weak.lock()) {
            layOut(text, *wanted);
        }
    });
}

void TypedNote::adoptLaidOut() {
    finished_ = mx::Director::get().textPictures().adopt(layout_->text, layout_->style,
                                                         std::move(layout_->picture));
}

bool TypedNote::uploadAhead() {
    if (!finished_) {
        if (!layout_ || !laidOut_.valid()) {
            return true;
        }
        const std::future_status state = laidOut_.wait_for(std::chrono::seconds(0));
        if (state != std::future_status::ready) {
            return state == std::future_status::deferred;  // laid out when the typing starts
        }
        adoptLaidOut();
    }
    mx::Renderer* renderer = mx::Director::get().renderer();
    size_t budget = kUploadBytesAFrame;
    return !finished_ || renderer == nullptr || renderer->preload(finished_, budget);
}

void TypedNote::begin(mx::Label& note, const std::string& finished) {
    note_ = &note;
    lines_.clear();
    current_ = 0;
    if (!layout_ || layout_->text != finished || !(layout_->style == note.textStyle())) {
        finished_.reset();
        prepare(note, finished);
    }
    laidOut_.wait();
    mx::Node* parent = note.getParent();
    // The label's own picture of the finished text: the label shows it once done.
    if (!finished_) {
        adoptLaidOut();
    }
    if (parent == nullptr || !finished_) {
        return;
    }
    const mx::Vec2 anchor = note.getAnchorPoint();
    const float left = note.getPositionX() - anchor.x * note.getBox().width;
    const float top = note.getPositionY() + (1.0f - anchor.y) * note.getBox().height;
    for (NoteLayout::Line& laid : layout_->lines) {
        auto line =
            mx::make<NoteLine>(finished_, laid.left, laid.top, laid.height, std::move(laid.ends));
        line->setColor(note.getColor());
        line->setAnchorPoint({0.0f, 1.0f});
        line->setPosition(left + float(laid.left), top - float(laid.top));
        lines_.push_back(parent->addChild(std::move(line), note.getLocalZOrder()));
    }
    layout_.reset();
    note.setVisible(false);
}

void TypedNote::type(char c) {
    if (c == '\n') {
        ++current_;
    } else if (current_ < lines_.size()) {
        lines_[current_]->typeOne();
    }
}

void TypedNote::done() {
    for (NoteLine* line : lines_) {
        line->removeFromParent();
    }
    lines_.clear();
    if (note_ != nullptr) {
        note_->setVisible(true);
    }
}

}  // namespace molarix
