#include "curl_library.h"

#include "memory_hand_back.h"

#include <atomic>
#include <mutex>
#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRADUTTORE_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TRADUTTORE_SANITIZED
#endif
#endif

#ifdef TRADUTTORE_LOAD_CURL
#include "library_pages.h"

#include <dlfcn.h>
#include <set>
#include <string>
#endif

namespace {

std::mutex g_mutex;
int g_holders = 0;
std::atomic<const CurlLibrary *> g_loaded{nullptr};
CurlLibrary g_functions;

#ifdef TRADUTTORE_LOAD_CURL

void *g_handle = nullptr;
// What loading libcurl brought beside it, of which those that pin themselves
// stay when it goes.
std::set<std::string> g_brought;

template <typename F> bool resolve(const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(g_handle, name));
    return function != nullptr;
}

const CurlLibrary *load()
{
    // The run-time library's own name. Its twenty-odd libraries resolve
    // their symbols among themselves first, not through the toolkit's fifty
    // already loaded: the load takes about 2 ms less. We interpose nothing
    // they need; the sanitizers do, and refuse such a load.
    const std::set<std::string> before = loaded_objects();
#ifdef TRADUTTORE_SANITIZED
    g_handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
#else
    g_handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
#endif
    if (!g_handle)
        return nullptr;
    for (const std::string &name : loaded_objects()) {
        if (!before.contains(name))
            g_brought.insert(name);
    }
    CurlLibrary &f = g_functions;
    const bool all =
        resolve("curl_global_init", f.global_init) &&
        resolve("curl_global_cleanup", f.global_cleanup) &&
        resolve("curl_easy_init", f.easy_init) && resolve("curl_easy_cleanup", f.easy_cleanup) &&
        resolve("curl_easy_reset", f.easy_reset) && resolve("curl_easy_setopt", f.easy_setopt) &&
        resolve("curl_easy_perform", f.easy_perform) && resolve("curl_multi_init", f.multi_init) &&
        resolve("curl_multi_cleanup", f.multi_cleanup) &&
        resolve("curl_multi_add_handle", f.multi_add_handle) &&
        resolve("curl_multi_remove_handle", f.multi_remove_handle) &&
        resolve("curl_multi_setopt", f.multi_setopt) &&
        resolve("curl_multi_socket_action", f.multi_socket_action) &&
        resolve("curl_multi_info_read", f.multi_info_read) &&
        resolve("curl_slist_append", f.slist_append) &&
        resolve("curl_slist_free_all", f.slist_free_all);
    if (all && f.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK)
        return &g_functions;
    dlclose(std::exchange(g_handle, nullptr));
    return nullptr;
}

void unload()
{
    g_functions.global_cleanup();
    // Its libraries go with it, but for those that pin themselves (OpenSSL's
    // and p11-kit's): of them, only what the loader wrote stays in memory.
    dlclose(std::exchange(g_handle, nullptr));
    return_unwritten_pages(g_brought);
}

#else

// Linked in: set up once and kept.
const CurlLibrary *load()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    g_functions = {&curl_global_init,         &curl_global_cleanup,      &curl_easy_init,
                   &curl_easy_cleanup,        &curl_easy_reset,          &curl_easy_setopt,
                   &curl_easy_perform,        &curl_multi_init,          &curl_multi_cleanup,
                   &curl_multi_add_handle,    &curl_multi_remove_handle, &curl_multi_setopt,
                   &curl_multi_socket_action, &curl_multi_info_read,     &curl_slist_append,
                   &curl_slist_free_all};
    return ready ? &g_functions : nullptr;
}

void unload()
{
}

#endif

} // namespace

CurlHold::CurlHold()
{
    std::lock_guard lock(g_mutex);
    // Still loaded when the last hold went a moment ago; a library that could
    // not be loaded is tried again.
    if (g_holders++ == 0 && !g_loaded) {
        g_loaded = load();
        if (g_loaded)
            let_go_at_hand_back(unload_curl_if_unused);
    }
}

CurlHold::~CurlHold()
{
    bool last = false;
    {
        std::lock_guard lock(g_mutex);
        last = --g_holders == 0;
    }
    // Not now: the job's result is on its way to the window, whose thread
    // would meet the unmapping in its page faults, and a next request may
    // follow at once.
    if (last)
        hand_back_memory_soon();
}

void unload_curl_if_unused()
{
    std::lock_guard lock(g_mutex);
    if (g_holders == 0 && g_loaded) {
        g_loaded = nullptr;
        unload();
    }
}

const CurlLibrary *curl_library()
{
    return g_loaded.load();
}
