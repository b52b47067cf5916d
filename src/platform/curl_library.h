#pragma once

#include <curl/curl.h>

// The libcurl functions the HTTP helper and the connectivity check call. On
// Linux the library is loaded only while a CurlHold lives, rather than at
// start-up: it brings some thirty libraries of its own (TLS, Kerberos, LDAP,
// SSH...), megabytes that a start, or an idle program after a request, would
// otherwise keep mapped for nothing. Those that OpenSSL and p11-kit pin stay
// once loaded, but with only the pages they wrote in memory
// (library_pages.h). Elsewhere it is linked in.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_global_cleanup) global_cleanup;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_setopt) multi_setopt;
    decltype(&::curl_multi_socket_action) multi_socket_action;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// Keeps libcurl loaded and set up (curl_global_init) while it lives: the
// first hold loads it; once the last one has gone, it is unloaded a moment
// later, off the thread that used it, with the memory hand-back
// (memory_hand_back.h). Thread-safe.
class CurlHold {
public:
    CurlHold();
    ~CurlHold();
    CurlHold(const CurlHold &) = delete;
    CurlHold &operator=(const CurlHold &) = delete;
};

// The functions, or null when the library can't be loaded or set up. Call
// only while holding a CurlHold.
const CurlLibrary *curl_library();

// Unloads the library unless a CurlHold lives (the memory hand-back calls it).
void unload_curl_if_unused();
