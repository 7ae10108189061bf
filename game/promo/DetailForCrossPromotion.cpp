/*
 * Fetches a list of promoted apps, picks one at random and stores its details and picture for
 * later display. The path runs from the host's reply to the feed request, through parsing on the
 * HTTP worker and storing on the game thread, to the picture download and finally the stored
 * picture path. Each stage starts the next, and a failure ends the chain with whatever was stored
 * so far. Results are passed on through the director's store. The client must be owned by a shared
 * pointer, since its handler and requests refer to it after the starting call has returned.
 */
#include "game/promo/DetailForCrossPromotion.h"

#include <cstdio>

#include "engine/core/Director.h"
#include "game/menus/HelloWorld.h"
#include "game/promo/PromoPicture.h"
#include "game/promo/PromoServer.h"
#include "game/promo/splitstring.h"
#include "game/shell/HostMessages.h"
#include "game/shell/StoredKeys.h"

namespace molarix {
namespace {

constexpr const char* kDeviceRequest = "getInformationOfDevice";
constexpr const char* kHandlerGroup = "HelloWorldSelectors";
constexpr const char* kFeedTag = "GET test1";

// The feed's four lists and the picked app's keys, field by field.
constexpr const char* kListKeys[] = {"cp_app_name", "cp_app_url", "cp_app_promo",
                                     "cp_app_image_url"};
// Same order as kListKeys and as the lists in applyFeed: entry i of one belongs to entry i of the
// others. Index 3 must remain the picture address, which setNextItemtoShow reads by number.
constexpr const char* kPickKeys[] = {"APPP_TO_SHOW_NAME", "APPP_TO_SHOW_URL", "APPP_TO_SHOW_PROMO",
                                     "APPP_TO_SHOW_IMAGE_URL"};
constexpr const char* kPictureKey = "APPP_TO_SHOW_IMAGE_BUFFER";
// Measured on the whole joined list of names, not on a single name.
constexpr size_t kMinNamesLength = 5;

mx::Log& log() {
    return mx::Director::get().log();
}

// Piece k of a list, or empty where a "$" inside a value made the list shorter.
const std::string& pieceOr(const std::vector<std::string>& list, size_t k) {
    // Static, because the function returns a reference that has to stay valid after it ends.
    static const std::string kNone;
    return k < list.size() ? list[k] : kNone;
}

}  // namespace

std::shared_ptr<DetailForCrossPromotion> DetailForCrossPromotion::create() {
    return std::make_shared<DetailForCrossPromotion>();
}

std::shared_ptr<DetailForCrossPromotion> DetailForCrossPromotion::self() {
    return std::static_pointer_cast<DetailForCrossPromotion>(shared_from_this());
}

helping& DetailForCrossPromotion::helper() {
    // mainParsing can reach the random pick without callForInformation having run, so the helper
    // is made on first use.
    if (!helper_) {
        helper_ = std::make_shared<helping>();
    }
    return *helper_;
}

void DetailForCrossPromotion::callForInformation(HelloWorld* screen) {
    mx::Director& director = mx::Director::get();
    mx::Store& store = director.store();
    if (!store.getBool(keys::kShouldDownloadXml) || !screen) {
        return;
    }
    // Cleared before anything is requested: a missing reply or failed download is not tried again
    // until the flag is set elsewhere.
    store.setBool(keys::kShouldDownloadXml, false);
    helper_ = std::make_shared<helping>();
    // The handler holds the client; a reply after the screen is gone is dropped.
    std::weak_ptr<void> target = screen->shared_from_this();
    // Registered before the request goes out, so that even an immediate reply finds its handler.
    // The captured self() keeps the client alive once the caller's temporary pointer is gone.
    director.bridge().addHandler(kHandlerGroup, kDeviceRequest, target,
                                 [client = self()](const mx::StringMap& data) {
                                     client->getInformationOfDevice(nullptr, data);
                                 });
    host::send(kDeviceRequest);
}

// The reply serves as a signal to go on; its contents are not used.
void DetailForCrossPromotion::getInformationOfDevice(mx::Node* /*node*/,
                                                     const mx::StringMap& /*data*/) {
    log().print("Called from native environment");
    std::string url = promo::feedRequestUrl(promo::serverBase());
    if (url.empty()) {
        log().print("[promo] no promotion server is set: the feed is not fetched");
        return;
    }
    downloadFile(url);
}

void DetailForCrossPromotion::downloadFile(const std::string& url) {
    // The feed is parsed on the HTTP worker; the game thread only stores it.
    auto parsed = std::make_shared<promo::FeedLists>();
    // The second callback fills the lists on the worker before the first one reads them. They
    // share ownership because both outlive this function. The first callback holds a bare this, so
    // the self() given as target ties the request to the client.
    mx::Director::get().http().get(
        url, kFeedTag, self(),
        [this, parsed](const mx::HttpResponse& response) {
            onHttpRequestCompleted(nullptr, response);
            // A failed request leaves the lists unfilled, so they are logged about but not
            // applied.
            if (response.succeeded) {
                applyFeed(*parsed);
            }
        },
        [parsed](mx::HttpResponse& response) {
            *parsed = promo::parseFeed(response.body);
            // Frees the raw bytes once the lists are built; the completion callback therefore gets
            // a response without its body.
            response.body = {};
        });
}

void DetailForCrossPromotion::onHttpRequestCompleted(mx::Node* /*node*/,
                                                     const mx::HttpResponse& response) {
    promo::logResponse(response);
}

int DetailForCrossPromotion::mainParsing(const std::vector<uint8_t>& body) {
    // Parses on the calling thread, unlike downloadFile, then continues in the same way.
    return applyFeed(promo::parseFeed(body));
}

int DetailForCrossPromotion::applyFeed(const promo::FeedLists& feed) {
    mx::Director& director = mx::Director::get();
    // Returns before any write, so a rejected feed leaves the earlier lists and the earlier pick
    // in the store.
    if (!feed.ok) {
        log().warnf("[promo] feed not used: %s", feed.error.c_str());
        return -1;
    }
    director.log().stdoutLine(" total is   " + std::to_string(feed.firstHasAttribute ? 1 : 0));
    director.log().stdoutLine("TotalApp    " + std::to_string(feed.count));
    mx::Store& store = director.store();
    const std::string* lists[] = {&feed.names, &feed.urls, &feed.promos, &feed.images};
    for (size_t i = 0; i < std::size(kListKeys); ++i) {
        store.setString(kListKeys[i], *lists[i]);
    }
    setNextItemtoShow();
    return 0;
}

void DetailForCrossPromotion::setNextItemtoShow() {
    mx::Store& store = mx::Director::get().store();
    // Too short a list of names ends the chain here, keeping the earlier pick.
    if (store.getString(kListKeys[0]).size() < kMinNamesLength) {
        return;
    }
    std::vector<std::string> lists[std::size(kListKeys)];
    for (size_t i = 0; i < std::size(kListKeys); ++i) {
        lists[i] = splitstring::androidSpliteString(store.getString(kListKeys[i]));
    }
    const std::vector<std::string>& names = lists[0];
    std::vector<std::string> shuffled = names;
    // Shuffles a copy: the original order must survive, because a name's index is also the index
    // of its address, promo and picture.
    helper().randomArray(shuffled);
    const std::string& picked =
        shuffled[size_t(helping::randomIntegerBetween(0, int(shuffled.size()) - 1))];
    size_t k = 0;
    // Turns the picked name back into its index in the feed. With Ant, Bee, Cow and a pick of Cow,
    // k is 2 and the other fields come from piece 2. If a name occurs twice, the first one
    // supplies the fields whichever was drawn.
    while (k < names.size() && names[k] != picked) {
        ++k;
    }
    log().print("Compare String Are %s    With   %s", names[k].c_str(), picked.c_str());
    log().print("OK %d", int(k));
    for (size_t i = 0; i < std::size(kPickKeys); ++i) {
        // A missing piece is stored as empty text, so no field of the previous pick is left beside
        // the new name.
        store.setString(kPickKeys[i], pieceOr(lists[i], k));
    }
    // The new pick is flushed before its picture is fetched. Until that succeeds, the picture key
    // still holds the earlier path.
    store.flush();
    downLoadImage(pieceOr(lists[3], k));
}

void DetailForCrossPromotion::downLoadImage(const std::string& imageUrl) {
    mx::Director& director = mx::Director::get();
    log().print("image Name %s", imageUrl.c_str());
    char name[32];
    // The longest name, img100.png, needs 11 bytes with its terminator. There are 100 possible
    // names, so a later download can land on a path used before.
    std::snprintf(name, sizeof name, "img%d.png", helper().randomInt(1, 100));
    director.files().ensureWritableDir();
    const std::string path = director.files().writablePath(name);
    // Decoding and saving run on the HTTP worker: a large picture never stalls a frame.
    auto saveError = std::make_shared<std::string>("not saved");
    // Captured by reference in the worker callback, so the codec must outlive the request.
    mx::ImageCodec& codec = director.images();
    // The file name doubles as the request's tag, from which onImageDownLoaded rebuilds the path.
    // Changing one without the other would store a path to the wrong file.
    director.http().get(
        imageUrl, name, self(),
        [this, saveError](const mx::HttpResponse& response) {
            onImageDownLoaded(response, *saveError);
        },
        [saveError, &codec, path](mx::HttpResponse& response) {
            *saveError = promo::savePicture(codec, response.body, path);
            response.body = {};
        });
}

void DetailForCrossPromotion::onImageDownLoaded(const mx::HttpResponse& response,
                                                const std::string& saveError) {
    if (!promo::logResponse(response)) {
        return;
    }
    // Empty text means the picture was saved. The text starts as "not saved", so a response that
    // skipped the saving step is not taken for a stored picture.
    if (!saveError.empty()) {
        log().warnf("[promo] picture %s not stored: %s", response.url.c_str(), saveError.c_str());
        return;
    }
    // Written after the file is in place, so readers of the key are not pointed at a picture still
    // being downloaded.
    mx::Director::get().store().setString(kPictureKey,
                                          mx::Director::get().files().writablePath(response.tag));
}

}  // namespace molarix
