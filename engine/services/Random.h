// Random: 32-bit random numbers; the platform's cryptographic source by default,
// a seeded generator for tests and the automation driver.
#pragma once

#include <cstdint>
#include <optional>

namespace mx {

class Random {
  public:
    Random() = default;
    explicit Random(uint64_t seed) : seeded_(true), state_(seed) {}
    uint32_t next();
    void reseed(std::optional<uint64_t> seed);
    bool isSeeded() const { return seeded_; }

  private:
    bool seeded_ = false;
    uint64_t state_ = 0;
};

}  // namespace mx
