/*
 * Makes a uniquely named folder under the system's temporary directory with mkdtemp, and deletes
 * the whole tree on destruction, ignoring removal errors.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>

namespace mx::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "molarix-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

}  // namespace mx::testing
