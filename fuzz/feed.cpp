// The promotion feed as it comes from the network: parsed, then split into its lists
// the way the game reads them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/promo/PromoFeed.h"
#include "game/promo/splitstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> body(data, data + size);
    molarix::promo::FeedLists feed = molarix::promo::parseFeed(body);
    for (const std::string* list : {&feed.names, &feed.urls, &feed.promos, &feed.images}) {
        molarix::splitstring(*list).split('$', 1);
    }
    return 0;
}
