#pragma once

// getaddrinfo() and its types, as the system declares them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
