/*
 * Turns the feed's bytes into four "$"-joined lists, one per field. Failure is reported through
 * `ok` and `error`, so a caller checks `ok` before using the lists.
 */
#include "game/promo/PromoFeed.h"

#include <pugixml.hpp>

namespace molarix::promo {
namespace {

// `first` comes from the item count, not from the list being empty: an empty first name followed
// by "B" must give "$B", so that B stays second.
void append(std::string& list, const char* field, bool first) {
    if (!first) {
        list += '$';
    }
    list += field;
}

}  // namespace

FeedLists parseFeed(const std::vector<uint8_t>& body) {
    FeedLists out;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(body.data(), body.size());
    if (!parsed) {
        out.error = std::string("not XML: ") + parsed.description() + " at byte " +
                    std::to_string(parsed.offset);
        return out;
    }
    // The list element is found by position, whatever its name. Without an "xml" root pugixml
    // hands out null nodes, and the loop simply finds nothing.
    pugi::xml_node list = doc.child("xml").first_child();
    out.firstHasAttribute = bool(list.first_child().first_attribute());
    for (pugi::xml_node game = list.child("game"); game; game = game.next_sibling("game")) {
        const bool first = out.count == 0;
        append(out.names, game.child("name").child_value(), first);
        append(out.urls, game.child("url").child_value(), first);
        append(out.promos, game.child("promotext").child_value(), first);
        append(out.images, game.child("image").child_value(), first);
        ++out.count;
    }
    if (out.count == 0) {
        out.error = "the feed lists no \"game\"";
        out.names.clear();
        out.urls.clear();
        out.promos.clear();
        out.images.clear();
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace molarix::promo
