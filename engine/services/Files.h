// Files: the read-only content folder and the writable folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mx {

// Outside files are input: a read opens the file without blocking (a FIFO or a
// device never stalls the game), takes only a regular file, and refuses one larger
// than its bound before it allocates anything. `error` says why a read failed
// ("missing" for a file that is not there).
struct InputFile {
    int fd = -1;
    uint64_t size = 0;
    InputFile() = default;
    InputFile(InputFile&& o) noexcept : fd(o.fd), size(o.size) { o.fd = -1; }
    InputFile& operator=(InputFile&& o) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
    explicit operator bool() const { return fd >= 0; }
    // Gives the descriptor up to the caller.
    int release();
};
InputFile openInputFile(const std::string& path, uint64_t maxBytes, std::string& error);
std::optional<std::vector<uint8_t>> readInputFile(const std::string& path, uint64_t maxBytes,
                                                  std::string& error);

// Size bounds for what the game reads, far above anything its content needs.
namespace limits {
inline constexpr uint64_t kPictureBytes = 32ull << 20;
inline constexpr uint64_t kTextBytes = 1ull << 20;  // particle files and other text
inline constexpr uint64_t kEffectBytes = 1ull << 20;
inline constexpr uint64_t kMusicBytes = 64ull << 20;
inline constexpr uint64_t kFontBytes = 32ull << 20;
inline constexpr uint64_t kDownloadBytes = 8ull << 20;
}  // namespace limits

class Files {
  public:
    Files(std::string contentDir, std::string writableDir);
    const std::string& contentDir() const { return contentDir_; }
    // Ends with '/'. Created on first use.
    const std::string& writableDir() const { return writableDir_; }
    // Full path of a content file; empty for names that would leave the folder.
    std::string contentPath(const std::string& name) const;
    bool contentExists(const std::string& name) const;
    // Bounded reads of a content file (see openInputFile); `error` is optional.
    std::optional<std::vector<uint8_t>> readContent(const std::string& name,
                                                    uint64_t maxBytes = limits::kPictureBytes,
                                                    std::string* error = nullptr) const;
    std::optional<std::string> readContentText(const std::string& name,
                                               uint64_t maxBytes = limits::kTextBytes,
                                               std::string* error = nullptr) const;
    // A bounded read of a file in the writable folder (a downloaded picture).
    std::optional<std::vector<uint8_t>> readWritable(const std::string& name,
                                                     uint64_t maxBytes = limits::kDownloadBytes,
                                                     std::string* error = nullptr) const;
    // Full path of a file in the writable folder; empty for unsafe names.
    std::string writablePath(const std::string& name) const;
    bool ensureWritableDir() const;

    // The default content folder: "content" next to the running executable.
    static std::string defaultContentDir();
    // The content folder of a program at `program`: "content" beside it (a build), or
    // "../share/molarix" from its folder (an installed or unpacked package).
    static std::string contentDirBeside(const std::filesystem::path& program);
    // The default writable folder: $XDG_DATA_HOME/molarix (or ~/.local/share/molarix).
    static std::string defaultWritableDir();
    // The game's folder in one of the user's XDG base folders: $`variable`/molarix when
    // that is an absolute path, else ~/`underHome`/molarix; empty without a home.
    static std::string userFolder(const char* variable, const char* underHome);

  private:
    std::string contentDir_;
    std::string writableDir_;
};

}  // namespace mx
