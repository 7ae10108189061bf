// The host bridge: the exact envelopes the host receives, and replies delivered on
// the next frame to the first handler whose target is still alive.
#include "engine/services/HostBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Events.h"

namespace mx {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Each envelope is compared as a whole string, so key order, spacing and the case of hex digits
// all count; an equivalent JSON text laid out differently fails.
TEST(HostBridgeTest, EnvelopesAreCompactAsciiJsonWithParamsInOrder) {
    struct Case {
        std::string name;
        // No params and an empty list are different inputs: nullopt leaves calling_method_params
        // out, while an empty list writes it as {}.
        std::optional<Params> params;
        std::string json;
    };
    const Case cases[] = {
        {"callChartBoast", std::nullopt, R"({"calling_method_name":"callChartBoast"})"},
        {"stopSessionIfapplicationInBackGround", Params{},
         R"({"calling_method_name":"stopSessionIfapplicationInBackGround","calling_method_params":{}})"},
        {"startFlurry", Params{{"screenName", "Molarix - Splash"}},
         R"({"calling_method_name":"startFlurry","calling_method_params":{"screenName":"Molarix - Splash"}})"},
        {"m", Params{{"z", "1"}, {"a", "2"}, {"m", "3"}},
         R"({"calling_method_name":"m","calling_method_params":{"z":"1","a":"2","m":"3"}})"},
        {"caf\xc3\xa9", Params{{"k\xc3\xa9", "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93"}},
         R"({"calling_method_name":"caf\u00E9","calling_method_params":{"k\u00E9":"\u00E9t\u00E9 \u2713"}})"},
        {"openCrossPromoteApp", Params{{"appURL", "say \"hi\" \\ C:\\x\n/path \\u00C9 \x01"}},
         R"({"calling_method_name":"openCrossPromoteApp","calling_method_params":{"appURL":"say \"hi\" \\ C:\\x\n/path \\u00C9 \u0001"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(HostBridge::envelope(c.name, c.params), c.json);
    }
}

TEST(HostBridgeTest, SendHandsTheEnvelopeToTheHostAndReportsIt) {
    EventSink sink;
    std::vector<Event> events;
    sink.setListener([&](const Event& e) { events.push_back(e); });
    HostBridge bridge(sink);
    std::vector<std::string> sent;
    bridge.setSender([&](const std::string& json) { sent.push_back(json); });

    // An empty name is ignored with or without params: neither the sender nor the event listener
    // hears of it. This has to be checked before the first real send fills both lists.
    bridge.send("");
    bridge.send("", Params{{"a", "b"}});
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.empty());

    bridge.send("hideAdmob");
    // ASSERT and not EXPECT, because sent[0] and events[0] are read below and must exist.
    ASSERT_EQ(sent, std::vector<std::string>{R"({"calling_method_name":"hideAdmob"})"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "host");
    EXPECT_EQ(*events[0].field("name"), "hideAdmob");
    // The event carries the same text the sender got, so a recorded event shows exactly what went
    // to the host.
    EXPECT_EQ(*events[0].field("json"), sent[0]);
}

class HostBridgeReplyTest : public ::testing::Test {
  protected:
    // Records which handler got which parameters.
    HostBridge::Handler recorder(const std::string& who) {
        // `who` is captured by copy because the bridge keeps the handler long after the caller's
        // temporary string is gone.
        return [this, who](const StringMap& params) { calls.emplace_back(who, params); };
    }

    EventSink sink;
    // Built from `sink`, so it must stay declared after it: members are constructed in declaration
    // order.
    HostBridge bridge{sink};
    std::vector<std::pair<std::string, StringMap>> calls;
};

TEST_F(HostBridgeReplyTest, AReplyGoesToTheFirstLiveHandlerOnTheNextDelivery) {
    auto gone = std::make_shared<int>(0);
    auto title = std::make_shared<int>(1);
    auto other = std::make_shared<int>(2);
    // Four handlers listen to the same method. "gone" expires before delivery and "unset" has a
    // target that was never alive, so both are passed over. "title" is the first live one and
    // takes the reply; "other" is alive too but comes later and gets nothing.
    bridge.addHandler("HelloWorldSelectors", "getInformationOfDevice", gone, recorder("gone"));
    bridge.addHandler("G", "getInformationOfDevice", std::weak_ptr<void>(), recorder("unset"));
    bridge.addHandler("HelloWorldSelectors", "getInformationOfDevice", title, recorder("title"));
    bridge.addHandler("Other", "getInformationOfDevice", other, recorder("other"));
    bridge.addHandler("Other", "somethingElse", other, recorder("else"));
    // This was the last strong reference outside the bridge, so the target expires here provided
    // the bridge holds its targets weakly.
    gone.reset();

    ASSERT_TRUE(bridge.receive(
        R"({"calling_method_name":"getInformationOfDevice","calling_method_params":)"
        R"({"udid":"abc","version":3,"tablet":true,"size":{"w":1,"h":[2,3]},"ratio":1.5,)"
        R"("none":null,"name":"caf\u00e9"}})"));
    EXPECT_TRUE(calls.empty()) << "nothing is delivered before the next frame";

    bridge.deliver();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "title");
    const StringMap expected = {{"udid", "abc"},        {"version", "3"},
                                {"tablet", "true"},     {"size", R"({"w":1,"h":[2,3]})"},
                                {"ratio", "1.5"},       {"none", ""},
                                {"name", "caf\xc3\xa9"}};
    EXPECT_EQ(calls[0].second, expected);

    bridge.deliver();
    EXPECT_EQ(calls.size(), 1u) << "a reply is delivered once";

    // Without params the handler gets an empty dictionary.
    ASSERT_TRUE(bridge.receive(R"({"calling_method_name":"somethingElse"})"));
    bridge.deliver();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, "else");
    EXPECT_TRUE(calls[1].second.empty());
}

TEST_F(HostBridgeReplyTest, RepliesWithoutALiveHandlerAreDroppedForGood) {
    auto layer = std::make_shared<int>(0);
    bridge.addHandler("HelloWorldSelectors", "getInformationOfDevice", layer, recorder("layer"));
    ASSERT_TRUE(bridge.receive(R"({"calling_method_name":"getInformationOfDevice"})"));
    // True although no handler has this name: the result tells whether the text could be parsed,
    // not whether anyone is listening.
    ASSERT_TRUE(bridge.receive(R"({"calling_method_name":"nobodyListens"})"));
    // The target was alive when the reply came in, so the drop below shows that liveness is judged
    // at delivery.
    layer.reset();  // the title screen went away before the next frame
    bridge.deliver();
    EXPECT_TRUE(calls.empty());

    // A handler registered later does not see the old reply.
    auto next = std::make_shared<int>(1);
    bridge.addHandler("HelloWorldSelectors", "getInformationOfDevice", next, recorder("next"));
    bridge.deliver();
    EXPECT_TRUE(calls.empty());

    // `next` is still alive, so the silence that follows can come only from removing the handlers
    // registered under this owner name.
    bridge.removeHandlers("HelloWorldSelectors");
    ASSERT_TRUE(bridge.receive(R"({"calling_method_name":"getInformationOfDevice"})"));
    bridge.deliver();
    EXPECT_TRUE(calls.empty());
}

TEST_F(HostBridgeReplyTest, RepliesArrivingDuringDeliveryWaitForTheNextFrame) {
    auto target = std::make_shared<int>(0);
    bridge.addHandler("G", "ping", target, [this](const StringMap&) {
        calls.emplace_back("ping", StringMap{});
        // Calls back into the bridge from inside deliver(). Draining the queue until it was empty
        // would loop forever here, and holding a non-recursive lock while handlers run would hang.
        // Each deliver() therefore accounts for one call: 1 after the first, 2 after the second.
        bridge.receive(R"({"calling_method_name":"ping"})");
    });
    ASSERT_TRUE(bridge.receive(R"({"calling_method_name":"ping"})"));
    bridge.deliver();
    EXPECT_EQ(calls.size(), 1u);
    bridge.deliver();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(HostBridgeReplyTest, UnparsableRepliesAreLoggedAndDropped) {
    auto target = std::make_shared<int>(0);
    bridge.addHandler("G", "x", target, recorder("x"));
    // In order: no text, no JSON, an object cut short, an array at the top, a missing name, a name
    // that is a number, and params that are not an object. The last one names a method with a live
    // handler, so only the check of its params keeps it from being delivered.
    const char* bad[] = {
        "",
        "not json",
        R"({"calling_method_name":"x")",
        R"(["calling_method_name","x"])",
        R"({"calling_method_params":{}})",
        R"({"calling_method_name":3})",
        R"({"calling_method_name":"x","calling_method_params":"a=b"})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(bridge.receive(text));
        std::string err = ::testing::internal::GetCapturedStderr();
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(err.rfind("[bridge] unparsable host reply: ", 0), 0u) << err;
        // Exactly one newline means one log line per bad reply, even for the empty text.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // Shows that a rejected reply left nothing in the queue.
    bridge.deliver();
    EXPECT_TRUE(calls.empty());
}

// Phone hosts answer from their UI thread: replies from other threads are queued
// safely and delivered on the game thread; an unparsable one is logged there.
TEST_F(HostBridgeReplyTest, RepliesFromOtherThreadsAreDeliveredOnTheGameThread) {
    auto target = std::make_shared<int>(0);
    std::vector<std::thread::id> deliveredOn;
    // `deliveredOn` needs no lock of its own as long as handlers run inside deliver() on this
    // thread, which is what the test checks.
    bridge.addHandler("G", "ping", target,
                      [&](const StringMap&) { deliveredOn.push_back(std::this_thread::get_id()); });
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; ++t) {
        hosts.emplace_back([this] {
            for (int i = 0; i < 50; ++i) {
                bridge.receive(R"({"calling_method_name":"ping"})");
            }
            // The return value and the log are left alone here: the capture starts after the joins
            // and expects this line to be written by deliver().
            bridge.receive("{broken");
        });
    }
    // Joining first makes the counts exact: 4 threads with 50 good replies each give 200
    // deliveries, and one broken reply each gives 4 log lines.
    for (auto& h : hosts) {
        h.join();
    }
    ::testing::internal::CaptureStderr();
    bridge.deliver();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(deliveredOn.size(), 200u);
    for (auto id : deliveredOn) {
        // ASSERT stops at the first wrong thread instead of repeating the same failure up to 200
        // times.
        ASSERT_EQ(id, std::this_thread::get_id());
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
}

}  // namespace
}  // namespace mx
