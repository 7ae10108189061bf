// TextPictures: the one way to the text rasteriser. A text's picture is made once and
// shared while anything shows it: the same text in the same style gives the same
// picture (and the renderer's copy of it), so a label that shows a text laid out
// before costs nothing. Rasterising can also be done ahead, away from the game thread
// where there are threads; the rasteriser is used by one thread at a time. It counts
// what it rasterises.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Texture.h"

namespace mx {

class TextPictures {
  public:
    explicit TextPictures(TextRasterizer& raster) : raster_(raster) {}
    ~TextPictures();
    TextPictures(const TextPictures&) = delete;
    TextPictures& operator=(const TextPictures&) = delete;

    // White text on transparent. With a box the picture is as wide as the box and
    // stops below its last row of ink, since it hangs from the top of the box. Null
    // when there is nothing to draw. Game thread.
    TexturePtr picture(const std::string& text, const TextStyle& style);
    // What picture() shows, as pixels; from any thread.
    Image pictureImage(const std::string& text, const TextStyle& style);
    // Shares `image`, made by pictureImage(text, style), as that text's picture.
    TexturePtr adopt(const std::string& text, const TextStyle& style, Image image);

    // A picture of its own, as the rasteriser makes it; from any thread.
    Image render(const std::string& text, const TextStyle& style);
    // See TextRasterizer::prefixWidths; from any thread.
    std::vector<int> prefixWidths(const std::string& line, const TextStyle& style);

    // Runs `work`, which may only use this front's rasterising calls and what it owns,
    // on this front's worker thread (one for the game's life, made at the first work)
    // where there are threads; where there are none it runs when the returned future
    // is first waited for.
    std::shared_future<void> ahead(std::function<void()> work);

    // Waits for the work started ahead (work that waits to be waited for is dropped).
    void finishAhead();

    // Pictures rasterised so far, on any thread (a shared one once).
    uint64_t rasterised() const { return rasterised_.load(); }

  private:
    using Key = std::tuple<std::string, std::string, float, float, float, int>;
    static Key keyOf(const std::string& text, const TextStyle& style);

    TextRasterizer& raster_;
    std::mutex rasterising_;  // the rasteriser is used by one thread at a time
    std::map<Key, std::weak_ptr<const Texture>> shown_;
    std::vector<std::shared_future<void>> started_;
    void work();
    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<std::packaged_task<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
    std::atomic<uint64_t> rasterised_{0};
};

}  // namespace mx
