// molarix_create and molarix_destroy: the game's engine on the headless backends,
// made and ended through the C boundary.
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Director.h"
#include "game/shell/NativeHost.h"

extern "C" {

int molarix_create(const MolarixConfig* config) {
    if (mx::Director::current()) {
        return 0;
    }
    mx::HeadlessOptions options;
    options.contentDir =
        config && config->content_dir ? config->content_dir : mx::Files::defaultContentDir();
    options.writableDir =
        config && config->writable_dir ? config->writable_dir : mx::Files::defaultWritableDir();
    options.quietLog = false;
    mx::DirectorConfig director = mx::makeHeadlessConfig(options);
    director.verboseLog = false;
    if (config && config->log_file) {
        director.logFile = config->log_file;
    }
    mx::Director::install(std::move(director));
    return 1;
}

void molarix_destroy(void) {
    mx::Director::uninstall();
}

}  // extern "C"
