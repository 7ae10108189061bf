// The tests' main: the dummy SDL drivers, so that no test needs a display or a
// sound card.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
    // The programs the tests start keep their log files out of the user's folders.
    std::string state = (std::filesystem::temp_directory_path() / "molarix-state-XXXXXX").string();
    if (mkdtemp(state.data())) {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    pinGraphicsDrivers();
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    if (std::getenv("XDG_STATE_HOME") == state) {
        std::error_code ec;
        std::filesystem::remove_all(state, ec);
    }
    return status;
}
