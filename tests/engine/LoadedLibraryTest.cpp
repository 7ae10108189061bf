// Libraries loaded while the game runs (SDL_mixer, libcurl): what a missing library or
// function reports, which is what the sound and download paths then log.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/backend/loader/LoadedLibrary.h"

namespace mx {
namespace {

TEST(LoadedLibrary, FindsFunctionsAndNamesWhatIsMissing) {
    std::string error;
    std::optional<LoadedLibrary> c = LoadedLibrary::open("libc.so.6", error);
    ASSERT_TRUE(c) << error;
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(c->find("strlen", length, error)) << error;
    EXPECT_EQ(length("molar"), 5u);
    EXPECT_FALSE(c->find("no_such_function_here", length, error));
    EXPECT_EQ(error, "libc.so.6 has no no_such_function_here");

    EXPECT_FALSE(LoadedLibrary::open("libno-such-library.so.0", error));
    EXPECT_NE(error.find("libno-such-library.so.0"), std::string::npos) << error;
}

}  // namespace
}  // namespace mx
