/*
 * Queues decode jobs and does the work inside the call that asks for a result, so poll() and
 * finish() block while the codec runs. A job leaves the queue before it is decoded, so its result
 * is handed out once.
 */
#include "engine/core/ImmediateDecoder.h"

#include <algorithm>

namespace mx {

DecodeResult ImmediateDecoder::decode(const DecodeJob& job) {
    DecodeResult result;
    result.ticket = job.ticket;
    result.image = codec_.decode(*job.bytes, job.limits, result.error);
    return result;
}

bool ImmediateDecoder::poll(DecodeResult& out) {
    if (queued_.empty()) {
        return false;
    }
    DecodeJob job = std::move(queued_.front());
    queued_.pop_front();
    // A failed decode also returns true, with the codec's message in `out.error`.
    out = decode(job);
    return true;
}

DecodeResult ImmediateDecoder::finish(uint64_t ticket) {
    auto it = std::find_if(queued_.begin(), queued_.end(),
                           [&](const DecodeJob& j) { return j.ticket == ticket; });
    if (it == queued_.end()) {
        DecodeResult unknown;
        unknown.ticket = ticket;
        unknown.error = "no such picture being decoded";
        return unknown;
    }
    // Moved out first, because erase() ends the life of the element.
    DecodeJob job = std::move(*it);
    queued_.erase(it);
    return decode(job);
}

void ImmediateDecoder::cancel(uint64_t ticket) {
    queued_.erase(std::remove_if(queued_.begin(), queued_.end(),
                                 [&](const DecodeJob& j) { return j.ticket == ticket; }),
                  queued_.end());
}

}  // namespace mx
