#pragma once

#include "curl_library.h"

// No child process of ours (the proxy helper, the speech service the speech
// library starts) is to inherit a descriptor beyond standard input, output and
// error: a connection to a service, a library's socket or pipe.

// Marks every open descriptor above standard error close-on-exec: for those
// opened by libraries that do not ask for it (libcurl's own socket pair) and
// those inherited from whoever started us. Linux; elsewhere it does nothing.
void close_descriptors_on_exec();

// Has libcurl open easy's connections close-on-exec from the start, so that
// no child started meanwhile on another thread holds one.
void open_curl_sockets_privately(const CurlLibrary &curl, CURL *easy);
