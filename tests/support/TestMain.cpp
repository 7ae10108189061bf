// The tests' main: the dummy SDL drivers, so that no test needs a display or a
// sound card.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

namespace {

// Under the leak checker, Mesa's drivers stay loaded to the end, so that what they
// keep for the life of the process can be told apart (and suppressed) by name.
void pinGraphicsDrivers() {
#if defined(__SANITIZE_ADDRESS__)
    const char* drivers[] = {
        "libEGL_mesa.so.0",
        "libGLX_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
    };
    for (const char* name : drivers) {
        dlopen(name, RTLD_NOW | RTLD_NODELETE);
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    pinGraphicsDrivers();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
