// Files: the read-only content folder and the writable folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mx {

class Files {
  public:
    Files(std::string contentDir, std::string writableDir);
    const std::string& contentDir() const { return contentDir_; }
    // Ends with '/'. Created on first use.
    const std::string& writableDir() const { return writableDir_; }
    // Full path of a content file; empty for names that would leave the folder.
    std::string contentPath(const std::string& name) const;
    bool contentExists(const std::string& name) const;
    std::optional<std::vector<uint8_t>> readContent(const std::string& name) const;
    std::optional<std::string> readContentText(const std::string& name) const;
    // Full path of a file in the writable folder; empty for unsafe names.
    std::string writablePath(const std::string& name) const;
    bool ensureWritableDir() const;

    // The default content folder: "content" next to the running executable.
    static std::string defaultContentDir();
    // The default writable folder: $XDG_DATA_HOME/molarix (or ~/.local/share/molarix).
    static std::string defaultWritableDir();

  private:
    std::string contentDir_;
    std::string writableDir_;
};

}  // namespace mx
