// Lines for the automation driver, against one launched game. Commands that only
// spend time (long steps and drags) or write files (screenshots) are left out: the
// command parser is what is fuzzed here.
#include <jansson.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/desktop/Driver.h"

namespace {

bool worthRunning(const std::string& line) {
    json_t* command = json_loadb(line.data(), line.size(), 0, nullptr);
    if (!command) {
        return true;  // the parser's refusal is what we want to see
    }
    bool run = true;
    json_t* name = json_object_get(command, "cmd");
    if (json_is_string(name)) {
        const std::string cmd = json_string_value(name);
        run = cmd != "screenshot" && cmd != "quit";
    }
    for (const char* key : {"seconds", "frames", "steps"}) {
        json_t* v = json_object_get(command, key);
        if (json_is_number(v) && json_number_value(v) > 30) {
            run = false;
        }
    }
    json_decref(command);
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static molarix::Driver* driver = [] {
        molarix::HarnessOptions options;
        options.quiet = true;
        auto* d = new molarix::Driver(options);
        bool quit = false;
        d->handle(R"({"cmd":"launch"})", quit);
        return d;
    }();
    const std::string line(reinterpret_cast<const char*>(data), size);
    if (worthRunning(line)) {
        bool quit = false;
        driver->handle(line, quit);
    }
    return 0;
}
