/*
 * Keeps descriptors out of the programs this process starts: one pass marks those already open
 * close-on-exec, and a callback has curl's later sockets created that way.
 */
#include "platform/private_descriptors.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

curl_socket_t open_socket(void *, curlsocktype, curl_sockaddr *address)
{
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

} // namespace

void close_descriptors_on_exec()
{
    DIR *const folder = opendir("/proc/self/fd");
    if (!folder)
        return;
    const int own = dirfd(folder);
    while (const dirent *entry = readdir(folder)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Passes over "." and "..", which are no numbers, the three standard descriptors, and the
        // one this listing itself reads from.
        if (end == entry->d_name || *end != '\0' || fd <= STDERR_FILENO || fd == own)
            continue;
        const int flags = fcntl(int(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(folder);
}

void open_curl_sockets_privately(const CurlLibrary &curl, CURL *easy)
{
    curl.easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
}
