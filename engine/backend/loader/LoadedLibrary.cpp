/*
 * Opens shared libraries and looks up their symbols through the dynamic loader.
 */
#include "engine/backend/loader/LoadedLibrary.h"

#include <dlfcn.h>

namespace mx {

std::optional<LoadedLibrary> LoadedLibrary::open(const char* soname, std::string& error) {
    // RTLD_NOW resolves the functions here, so a missing one fails the load, not a later call.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why ? why : std::string("cannot load ") + soname;
        return std::nullopt;
    }
    return LoadedLibrary(handle, soname);
}

void* LoadedLibrary::symbol(const char* name) const {
    return dlsym(handle_, name);
}

}  // namespace mx
