// Large buffers (pictures) are often made on one thread and freed on another. Blocks
// of memory at least kOwnPagesFrom large get pages of their own from the system, so
// that a freed picture goes back to it at once instead of staying resident in a
// heap; smaller blocks come from the heap, which reuses freed memory without new page
// faults.
#pragma once

#include <cstddef>

namespace mx {

constexpr size_t kOwnPagesFrom = size_t(256) << 10;

// Sets it for the process (where the C library lets it be set); the workers that
// make or free pictures call it before they start.
void giveLargeBuffersOwnPages();

}  // namespace mx
