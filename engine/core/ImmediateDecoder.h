// ImmediateDecoder: picture decoding without threads, on the game thread. A poll
// decodes the oldest waiting picture; a picture asked for at once is decoded then.
// The engine's default, and what a backend without threads uses.
#pragma once

#include <deque>

#include "engine/core/Backend.h"

namespace mx {

class ImmediateDecoder final : public PictureDecoder {
  public:
    explicit ImmediateDecoder(ImageCodec& codec) : codec_(codec) {}
    void start(DecodeJob job) override { queued_.push_back(std::move(job)); }
    bool poll(DecodeResult& out) override;
    DecodeResult finish(uint64_t ticket) override;
    void cancel(uint64_t ticket) override;

  private:
    DecodeResult decode(const DecodeJob& job);
    ImageCodec& codec_;
    std::deque<DecodeJob> queued_;
};

}  // namespace mx
