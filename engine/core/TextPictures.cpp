#include "engine/core/TextPictures.h"

#include "engine/core/OwnPages.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace mx {
namespace {

// Browsers without shared memory have no threads: work started ahead runs when it is
// first waited for.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

// Keeps only the rows down to the last one with ink (at least one row): the rest is
// transparent and the picture hangs from the top of its box, so nothing drawn
// changes, while a tall box of a few lines costs a fraction of its size to upload
// and to keep.
void dropEmptyRowsBelow(Image& image) {
    const size_t rowBytes = size_t(image.width) * 4;
    int rows = image.height;
    for (; rows > 1; --rows) {
        const uint8_t* row = image.rgba.data() + size_t(rows - 1) * rowBytes;
        bool ink = false;
        for (size_t x = 3; x < rowBytes && !ink; x += 4) {
            ink = row[x] != 0;
        }
        if (ink) {
            break;
        }
    }
    if (rows < image.height) {
        image.height = rows;
        image.rgba.resize(size_t(rows) * rowBytes);
        image.rgba.shrink_to_fit();
    }
}

bool isDone(const std::shared_future<void>& work) {
    return work.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

TextPictures::~TextPictures() {
    finishAhead();
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(jobsMutex_);
            stopping_ = true;
        }
        jobsReady_.notify_one();
        worker_.join();
    }
}

// One thread for all the work ahead: a thread made for each piece of work would leave
// memory behind it each time.
void TextPictures::work() {
    for (;;) {
        std::packaged_task<void()> job;
        {
            std::unique_lock<std::mutex> lock(jobsMutex_);
            jobsReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void TextPictures::finishAhead() {
    for (const std::shared_future<void>& work : started_) {
        if (work.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) {
            work.wait();
        }
    }
    started_.clear();
}

TextPictures::Key TextPictures::keyOf(const std::string& text, const TextStyle& style) {
    return Key{text, style.fontName, style.size, style.box.width, style.box.height, style.align};
}

TexturePtr TextPictures::picture(const std::string& text, const TextStyle& style) {
    if (text.empty()) {
        return nullptr;
    }
    auto found = shown_.find(keyOf(text, style));
    if (found != shown_.end()) {
        if (TexturePtr shared = found->second.lock()) {
            return shared;
        }
    }
    return adopt(text, style, pictureImage(text, style));
}

Image TextPictures::pictureImage(const std::string& text, const TextStyle& style) {
    const bool boxed = style.box.width > 0 && style.box.height > 0;
    TextStyle asTall = style;
    if (boxed) {
        asTall.box.height = 0;  // the rows below the text would be dropped anyway
    }
    Image image = render(text, asTall);
    if (boxed && image.hasPixels()) {
        const int boxRows = std::max(1, int(style.box.height + 0.5f));
        if (image.height > boxRows) {
            image.height = boxRows;
            image.rgba.resize(size_t(image.width) * boxRows * 4);
        }
        dropEmptyRowsBelow(image);
    }
    return image;
}

TexturePtr TextPictures::adopt(const std::string& text, const TextStyle& style, Image image) {
    if (text.empty() || image.empty()) {
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    texture->id = Texture::nextId();
    texture->name = "label:" + text;
    texture->image = std::move(image);
    // Forget the pictures nobody shows any more before remembering this one.
    for (auto it = shown_.begin(); it != shown_.end();) {
        it = it->second.expired() ? shown_.erase(it) : std::next(it);
    }
    shown_[keyOf(text, style)] = texture;
    return texture;
}

Image TextPictures::render(const std::string& text, const TextStyle& style) {
    std::lock_guard<std::mutex> lock(rasterising_);
    ++rasterised_;
    return raster_.render(text, style);
}

std::vector<int> TextPictures::prefixWidths(const std::string& line, const TextStyle& style) {
    std::lock_guard<std::mutex> lock(rasterising_);
    return raster_.prefixWidths(line, style);
}

std::shared_future<void> TextPictures::ahead(std::function<void()> work) {
    started_.erase(std::remove_if(started_.begin(), started_.end(), isDone), started_.end());
    if (!kThreads) {
        started_.push_back(std::async(std::launch::deferred, std::move(work)).share());
        return started_.back();
    }
    std::packaged_task<void()> job(std::move(work));
    started_.push_back(job.get_future().share());
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        jobs_.push_back(std::move(job));
        if (!worker_.joinable()) {
            giveLargeBuffersOwnPages();  // its pictures are freed on the game thread
            worker_ = std::thread([this] { this->work(); });
        }
    }
    jobsReady_.notify_one();
    return started_.back();
}

}  // namespace mx
