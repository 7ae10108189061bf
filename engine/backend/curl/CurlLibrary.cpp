#include "engine/backend/curl/CurlLibrary.h"

#include "engine/backend/loader/LoadedLibrary.h"

namespace mx {

namespace {

struct Loaded {
    CurlLibrary library;
    std::string error;  // empty when loaded
};

Loaded load() {
    Loaded out;
    // Never closed: curl's TLS and resolver libraries keep state of their own.
    std::optional<LoadedLibrary> lib = LoadedLibrary::open(MX_CURL_LIBRARY, out.error);
    if (!lib) {
        return out;
    }
    decltype(&::curl_global_init) globalInit = nullptr;
    CurlLibrary& c = out.library;
    const bool found = lib->find("curl_global_init", globalInit, out.error) &&
                       lib->find("curl_easy_init", c.easyInit, out.error) &&
                       lib->find("curl_easy_setopt", c.easySetopt, out.error) &&
                       lib->find("curl_easy_perform", c.easyPerform, out.error) &&
                       lib->find("curl_easy_getinfo", c.easyGetinfo, out.error) &&
                       lib->find("curl_easy_cleanup", c.easyCleanup, out.error) &&
                       lib->find("curl_easy_strerror", c.easyStrerror, out.error);
    if (found && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        out.error = "libcurl cannot start";
    }
    return out;
}

}  // namespace

const CurlLibrary* CurlLibrary::get(std::string& error) {
    static const Loaded loaded = load();  // once, whichever thread asks first
    error = loaded.error;
    return loaded.error.empty() ? &loaded.library : nullptr;
}

}  // namespace mx
