/*
 * Pins glibc's mmap threshold at kOwnPagesFrom; does nothing under other C libraries.
 */
#include "engine/core/OwnPages.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mx {

void giveLargeBuffersOwnPages() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(kOwnPagesFrom));
#endif
}

}  // namespace mx
