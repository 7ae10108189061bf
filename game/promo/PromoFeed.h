// PromoFeed: reads the promotion feed. The feed is outside input, parsed with
// pugixml's default options:
//   <xml><anyList><game><name/><url/><promotext/><image/></game>...</anyList></xml>
// Each field is the text directly inside the first child of that name; a missing
// or empty child gives an empty field. Parsing touches no game state, so it can run
// off the game thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace molarix::promo {

struct FeedLists {
    bool ok = false;                 // the feed parsed and listed at least one "game"
    std::string error;               // why not, for the log
    int count = 0;                   // items found
    bool firstHasAttribute = false;  // whether the list's first child has an attribute
    // Each field of every item in feed order, joined with "$".
    std::string names, urls, promos, images;
};

FeedLists parseFeed(const std::vector<uint8_t>& body);

}  // namespace molarix::promo
