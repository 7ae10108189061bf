// DetailForCrossPromotion: the promotion feed client. Once per run, the title
// screen's client asks the host for device information; the host's answer starts
// the feed request. The feed's apps are stored, one is picked at random and its
// picture downloaded into the writable folder.
//
// Nobody keeps a client: the bridge handler and each pending request hold it, so a
// response that arrives after the title screen is gone still lands.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/services/HostBridge.h"
#include "engine/services/HttpClient.h"
#include "game/layout/helping.h"
#include "game/promo/PromoFeed.h"

namespace molarix {

class HelloWorld;

class DetailForCrossPromotion : public mx::Node {
  public:
    static std::shared_ptr<DetailForCrossPromotion> create();

    // At most once per run ("shouldDownloadXML"): registers the handler for the
    // host's reply, with `screen` as its target, and asks the host.
    void callForInformation(HelloWorld* screen);
    // The host answered; what it sent is not read.
    void getInformationOfDevice(mx::Node* node, const mx::StringMap& data);
    void downloadFile(const std::string& url);
    void onHttpRequestCompleted(mx::Node* node, const mx::HttpResponse& response);
    // Stores every app of the feed and picks one: 0, or -1 (nothing changed) when
    // the feed cannot be read or lists no app.
    int mainParsing(const std::vector<uint8_t>& body);
    // Picks the app the next popup shows from the stored lists and fetches its picture.
    void setNextItemtoShow();
    void downLoadImage(const std::string& imageUrl);

  private:
    // Stores a parsed feed and picks from it (the second half of mainParsing).
    int applyFeed(const promo::FeedLists& feed);
    // `saveError` is why the worker did not save the picture ("" when it did).
    void onImageDownLoaded(const mx::HttpResponse& response, const std::string& saveError);
    helping& helper();
    std::shared_ptr<DetailForCrossPromotion> self();

    std::shared_ptr<helping> helper_;
};

}  // namespace molarix
