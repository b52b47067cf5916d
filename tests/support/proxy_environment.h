#pragma once

#include <QtGlobal>

// Leaves libproxy nothing to find but what a test sets: no *_proxy variable
// and no desktop name (without one it reads the variables, not a desktop's
// settings).
inline void clear_proxy_environment()
{
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
          "all_proxy", "ALL_PROXY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
        qunsetenv(name);
}
