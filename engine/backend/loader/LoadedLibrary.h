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

// A deleter for what a loaded library made, through the library's own function for
// freeing it (none set: nothing is freed).
template <typename T>
struct FreedWith {
    void (*free)(T*) = nullptr;
    void operator()(T* p) const {
        if (p != nullptr && free != nullptr) {
            free(p);
        }
    }
};

// A table of a library's functions, filled once for the process by `fill(table,
// error)` on first use from any thread (a second caller waits for the first); null
// with `error` when it could not be filled.
template <typename Table, typename Fill>
const Table* loadOnce(std::string& error, Fill fill) {
    struct Loaded {
        Table table;
        std::string error;  // empty when loaded
    };
    static const Loaded loaded = [&fill] {
        Loaded l;
        if (!fill(l.table, l.error) && l.error.empty()) {
            l.error = "cannot be loaded";
        }
        return l;
    }();
    error = loaded.error;
    return loaded.error.empty() ? &loaded.table : nullptr;
}

}  // namespace mx
