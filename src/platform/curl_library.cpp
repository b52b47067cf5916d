#include "curl_library.h"

#ifdef TRADUTTORE_LOAD_CURL
#include <QLibrary>
#include <mutex>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRADUTTORE_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TRADUTTORE_SANITIZED
#endif
#endif

#ifdef TRADUTTORE_LOAD_CURL

namespace {

template <typename F> bool resolve(QLibrary &library, const char *name, F &function)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

const CurlLibrary *load()
{
    // The run-time library's own name; never unloaded.
    QLibrary library(QStringLiteral("curl"), 4);
#ifndef TRADUTTORE_SANITIZED
    // Its twenty-odd libraries then resolve their symbols among themselves
    // first, not through the toolkit's fifty already loaded: the load takes
    // about 2 ms less. We interpose nothing they need; the sanitizers do, and
    // refuse such a load.
    library.setLoadHints(QLibrary::DeepBindHint);
#endif
    if (!library.load())
        return nullptr;
    static CurlLibrary functions;
    CurlLibrary &f = functions;
    const bool all = resolve(library, "curl_global_init", f.global_init) &&
                     resolve(library, "curl_easy_init", f.easy_init) &&
                     resolve(library, "curl_easy_cleanup", f.easy_cleanup) &&
                     resolve(library, "curl_easy_reset", f.easy_reset) &&
                     resolve(library, "curl_easy_setopt", f.easy_setopt) &&
                     resolve(library, "curl_easy_perform", f.easy_perform) &&
                     resolve(library, "curl_multi_init", f.multi_init) &&
                     resolve(library, "curl_multi_cleanup", f.multi_cleanup) &&
                     resolve(library, "curl_multi_add_handle", f.multi_add_handle) &&
                     resolve(library, "curl_multi_remove_handle", f.multi_remove_handle) &&
                     resolve(library, "curl_multi_setopt", f.multi_setopt) &&
                     resolve(library, "curl_multi_socket_action", f.multi_socket_action) &&
                     resolve(library, "curl_multi_info_read", f.multi_info_read) &&
                     resolve(library, "curl_slist_append", f.slist_append) &&
                     resolve(library, "curl_slist_free_all", f.slist_free_all);
    return all ? &functions : nullptr;
}

} // namespace

const CurlLibrary *curl_library()
{
    static std::once_flag once;
    static const CurlLibrary *loaded = nullptr;
    std::call_once(once, [] {
        loaded = load();
        if (loaded && loaded->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            loaded = nullptr;
    });
    return loaded;
}

#else

const CurlLibrary *curl_library()
{
    static const CurlLibrary functions{
        &curl_global_init,         &curl_easy_init,     &curl_easy_cleanup,
        &curl_easy_reset,          &curl_easy_setopt,   &curl_easy_perform,
        &curl_multi_init,          &curl_multi_cleanup, &curl_multi_add_handle,
        &curl_multi_remove_handle, &curl_multi_setopt,  &curl_multi_socket_action,
        &curl_multi_info_read,     &curl_slist_append,  &curl_slist_free_all};
    static const CurlLibrary *const ready =
        curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? &functions : nullptr;
    return ready;
}

#endif
