// A stand-in for a child process of the program (run as its proxy helper):
// writes the numbers of the descriptors it was started with, one a line, to
// the file LIST_DESCRIPTORS_TO names, then answers "direct".
#include <cstdio>
#include <cstdlib>
#include <dirent.h>

int main()
{
    const char *to = std::getenv("LIST_DESCRIPTORS_TO");
    DIR *const folder = opendir("/proc/self/fd");
    if (!to || !folder)
        return 1;
    // Read before anything else is opened here.
    char listed[4096] = {};
    int used = 0;
    const int own = dirfd(folder);
    while (const dirent *entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == own)
            continue;
        used += std::snprintf(listed + used, sizeof listed - size_t(used), "%d\n", fd);
        if (used >= int(sizeof listed) - 16)
            break;
    }
    closedir(folder);
    std::FILE *out = std::fopen(to, "w");
    if (!out)
        return 1;
    std::fputs(listed, out);
    std::fclose(out);
    std::puts(".");
    return 0;
}
