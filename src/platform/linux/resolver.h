#pragma once

// getaddrinfo() and its types, as the system declares them.
#include <netdb.h>
#include <sys/socket.h>
