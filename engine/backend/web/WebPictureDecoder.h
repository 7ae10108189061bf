// The browser's picture decoder: a picture is decoded by the browser's own decoder in
// a Worker, away from the game's thread (createImageBitmap, with premultiplication and
// colour conversion off, read back exactly through the Worker's own WebGL context, so
// the pixels are the file's own), and arrives between frames. A picture a frame needs before the
// browser has it is decoded at once by the game's codec; where the browser cannot decode (no
// createImageBitmap, no WebGL, a picture it refuses), the game's codec decodes it, one
// picture per poll, so that refusals read the same as on the desktop.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "engine/core/Backend.h"

namespace mx {

class WebPictureDecoder final : public PictureDecoder {
  public:
    explicit WebPictureDecoder(std::unique_ptr<ImageCodec> codec);
    ~WebPictureDecoder() override;

    void start(DecodeJob job) override;
    bool poll(DecodeResult& out) override;
    DecodeResult finish(uint64_t ticket) override;
    void cancel(uint64_t ticket) override;

    // From the page: where the browser's `width` x `height` pixels of `ticket` go (null
    // when nobody waits for them any more, or they are beyond the picture's limits) ...
    uint8_t* pixelsFor(uint64_t ticket, int width, int height);
    // ... and that they are in, with whether every pixel is opaque (or that the browser
    // could not decode the picture).
    void browserDone(uint64_t ticket, bool ok, bool opaque);

    // Pictures with the browser's decoder now, and how many it has delivered so far.
    size_t inBrowser() const { return inBrowser_.size(); }
    size_t deliveredByBrowser() const { return delivered_; }

    // The decoder the page's answers go to (none once it is gone).
    static WebPictureDecoder* current();

  private:
    struct Waiting {
        DecodeJob job;
        std::optional<Image> image;  // the buffer the browser's pixels are read into
    };
    DecodeResult decodeHere(const DecodeJob& job);

    std::unique_ptr<ImageCodec> codec_;
    std::map<uint64_t, Waiting> inBrowser_;
    std::deque<DecodeJob> here_;
    std::deque<DecodeResult> ready_;
    size_t delivered_ = 0;
};

}  // namespace mx
