// A host reply as any host might send it: parsed, then delivered to a handler.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Events.h"
#include "engine/services/HostBridge.h"
#include "engine/services/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static mx::EventSink sink;
    static mx::Log log(sink);
    log.setQuiet(true);  // unparsable replies are logged: not here, thousands a second
    mx::HostBridge bridge(sink);
    bridge.setLog(&log);
    auto target = std::make_shared<int>(0);
    size_t seen = 0;
    bridge.addHandler("G", "getInformationOfDevice", target, [&seen](const mx::StringMap& params) {
        for (const auto& [key, value] : params) {
            seen += key.size() + value.size();
        }
    });
    bridge.receive(std::string(reinterpret_cast<const char*>(data), size));
    bridge.deliver();
    return 0;
}
