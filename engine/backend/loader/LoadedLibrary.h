// LoadedLibrary: a shared library loaded while the program runs, by its soname, with
// its functions found by name. For libraries with long chains of dependencies that
// are needed after the first frame, not before it. Never unloaded.
#pragma once

#include <optional>
#include <string>

namespace mx {

class LoadedLibrary {
  public:
    // Nothing, with `error`, when it cannot be loaded.
    static std::optional<LoadedLibrary> open(const char* soname, std::string& error);

    // Sets `out` to the function `name`; false with `error` when there is none.
    template <typename F>
    bool find(const char* name, F& out, std::string& error) const {
        out = reinterpret_cast<F>(symbol(name));
        if (out == nullptr) {
            error = soname_ + " has no " + name;
        }
        return out != nullptr;
    }

  private:
    LoadedLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
    void* symbol(const char* name) const;

    void* handle_;
    std::string soname_;
};

}  // namespace mx
