// Picture decoding on a few worker threads. Jobs wait in a queue; finished pictures
// wait in another until the game thread polls them. A picture the game thread needs
// at once is taken from the queue and decoded on that thread, or, when a worker has
// already begun it, awaited (never longer than that one decode). Pixels the game
// thread is done with are freed here too: giving a large picture back to the system
// takes a while.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/backend/codecs/Codecs.h"

namespace mx {

namespace {

class ThreadedDecoder final : public PictureDecoder {
  public:
    ThreadedDecoder(std::unique_ptr<ImageCodec> codec, unsigned threads)
        : codec_(std::move(codec)) {
        giveLargeBuffersOwnPages();
        for (unsigned i = 0; i < threads; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    }

    ~ThreadedDecoder() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) {
            t.join();
        }
    }

    void start(DecodeJob job) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queued_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    bool poll(DecodeResult& out) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_.empty()) {
            return false;
        }
        out = std::move(done_.front());
        done_.pop_front();
        return true;
    }

    DecodeResult finish(uint64_t ticket) override {
        std::unique_lock<std::mutex> lock(mutex_);
        auto queued = std::find_if(queued_.begin(), queued_.end(),
                                   [&](const DecodeJob& j) { return j.ticket == ticket; });
        if (queued != queued_.end()) {
            DecodeJob job = std::move(*queued);
            queued_.erase(queued);
            lock.unlock();
            return decode(job);
        }
        for (;;) {
            auto done = std::find_if(done_.begin(), done_.end(),
                                     [&](const DecodeResult& r) { return r.ticket == ticket; });
            if (done != done_.end()) {
                DecodeResult result = std::move(*done);
                done_.erase(done);
                return result;
            }
            if (std::find(busy_.begin(), busy_.end(), ticket) == busy_.end()) {
                DecodeResult unknown;
                unknown.ticket = ticket;
                unknown.error = "no such picture being decoded";
                return unknown;
            }
            finished_.wait(lock);
        }
    }

    void release(std::vector<uint8_t> pixels) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            toFree_.push_back(std::move(pixels));
        }
        wake_.notify_one();
    }

    void cancel(uint64_t ticket) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto match = [&](const auto& x) { return x.ticket == ticket; };
        queued_.erase(std::remove_if(queued_.begin(), queued_.end(), match), queued_.end());
        done_.erase(std::remove_if(done_.begin(), done_.end(), match), done_.end());
        if (std::find(busy_.begin(), busy_.end(), ticket) != busy_.end()) {
            cancelled_.push_back(ticket);
        }
    }

  private:
    DecodeResult decode(const DecodeJob& job) {
        DecodeResult result;
        result.ticket = job.ticket;
        result.image = codec_->decode(*job.bytes, job.limits, result.error);
        return result;
    }

    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queued_.empty() || !toFree_.empty(); });
            if (stopping_) {
                return;
            }
            if (!toFree_.empty()) {
                std::vector<std::vector<uint8_t>> freed;
                freed.swap(toFree_);
                lock.unlock();
                freed.clear();
                lock.lock();
                continue;
            }
            DecodeJob job = std::move(queued_.front());
            queued_.pop_front();
            busy_.push_back(job.ticket);
            lock.unlock();
            DecodeResult result = decode(job);
            job.bytes.reset();
            lock.lock();
            busy_.erase(std::find(busy_.begin(), busy_.end(), result.ticket));
            auto cancelled = std::find(cancelled_.begin(), cancelled_.end(), result.ticket);
            if (cancelled != cancelled_.end()) {
                cancelled_.erase(cancelled);
            } else {
                done_.push_back(std::move(result));
            }
            finished_.notify_all();
        }
    }

    std::unique_ptr<ImageCodec> codec_;
    std::mutex mutex_;
    std::condition_variable wake_;      // a job or pixels to free were queued, or it is stopping
    std::condition_variable finished_;  // a worker finished a picture
    std::deque<DecodeJob> queued_;
    std::vector<uint64_t> busy_;  // tickets on a worker now
    std::vector<uint64_t> cancelled_;
    std::deque<DecodeResult> done_;
    std::vector<std::vector<uint8_t>> toFree_;  // pixels to give back, off the game thread
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<PictureDecoder> makeThreadedDecoder(std::unique_ptr<ImageCodec> codec,
                                                    unsigned threads) {
    if (threads == 0) {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        threads = std::min(4u, cores - 1);
    }
    return std::make_unique<ThreadedDecoder>(std::move(codec), threads);
}

}  // namespace mx
