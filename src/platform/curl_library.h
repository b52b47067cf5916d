#pragma once

#include <curl/curl.h>

// The libcurl functions the HTTP helper and the connectivity check call. On Linux the library is
// loaded at the first request rather than at start-up: it brings some twenty
// libraries of its own (TLS, LDAP, SSH, IDN...) that a start would otherwise
// load and map for nothing. Elsewhere it is linked in.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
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

// The functions, with the library set up (curl_global_init), or null when it
// can't be loaded or set up. Thread-safe; one attempt per process.
const CurlLibrary *curl_library();
