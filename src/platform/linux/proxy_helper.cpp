// traduttore-proxy URL: the proxies the desktop's settings give for URL, as
// libproxy answers (the desktop's settings, a PAC file, the *_proxy
// variables), one a line, best first, then a line holding only "." once the
// answer is complete. The program runs it for each lookup, so that libproxy
// and what it pulls in stay out of the program's own memory.
#include <cstdio>
#include <cstring>
#include <proxy.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2 || argv[1][0] == '\0') {
        std::fputs("Uso: traduttore-proxy URL\n", stderr);
        _exit(2);
    }
    if (pxProxyFactory *const factory = px_proxy_factory_new()) {
        if (char **const answers = px_proxy_factory_get_proxies(factory, argv[1])) {
            for (char **answer = answers; *answer; ++answer) {
                // One answer a line: one that would break the lines is passed over.
                if (std::strpbrk(*answer, "\r\n") || std::strcmp(*answer, ".") == 0)
                    continue;
                std::fputs(*answer, stdout);
                std::fputc('\n', stdout);
            }
        }
    }
    std::fputs(".\n", stdout);
    std::fflush(stdout);
    // Nothing is torn down: libproxy's state goes with the process, and what
    // it leaves unfreed must not change the status.
    _exit(0);
}
