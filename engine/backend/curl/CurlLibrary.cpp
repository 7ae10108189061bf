/*
 * Fills a table of libcurl function pointers and runs curl's global start-up in the same step, so
 * that a caller who gets the table can create handles at once.
 */
#include "engine/backend/curl/CurlLibrary.h"

#include "engine/backend/loader/LoadedLibrary.h"

namespace mx {

const CurlLibrary* CurlLibrary::get(std::string& error) {
    return loadOnce<CurlLibrary>(error, [](CurlLibrary& c, std::string& e) {
        // Never closed: curl's TLS and resolver libraries keep state of their own.
        std::optional<LoadedLibrary> lib = LoadedLibrary::open(MX_CURL_LIBRARY, e);
        // Kept out of the table because it is needed just once, here.
        decltype(&::curl_global_init) globalInit = nullptr;
        const bool found = lib && lib->find("curl_global_init", globalInit, e) &&
                           lib->find("curl_easy_init", c.easyInit, e) &&
                           lib->find("curl_easy_setopt", c.easySetopt, e) &&
                           lib->find("curl_easy_perform", c.easyPerform, e) &&
                           lib->find("curl_easy_getinfo", c.easyGetinfo, e) &&
                           lib->find("curl_easy_cleanup", c.easyCleanup, e) &&
                           lib->find("curl_easy_strerror", c.easyStrerror, e);
        // `found` is tested first: the pointer is certain to be set only when the whole chain
        // succeeded.
        if (found && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            e = "libcurl cannot start";
            return false;
        }
        return found;
    });
}

}  // namespace mx
