// CurlLibrary: libcurl, loaded by the HTTP worker at its first transfer rather than
// when the program starts. libcurl pulls in a long chain of TLS, Kerberos and
// directory libraries whose loading would otherwise delay the first frame.
#pragma once

#include <curl/curl.h>

#include <string>

namespace mx {

struct CurlLibrary {
    // Loaded and started (curl_global_init) once for the process, on first use from
    // any thread; null with `error` when it cannot be had.
    static const CurlLibrary* get(std::string& error);

    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
};

}  // namespace mx
