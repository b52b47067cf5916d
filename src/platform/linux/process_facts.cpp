#include "platform/process_facts.h"

#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

QString program_folder()
{
    // The file the kernel ran, its links resolved.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

long long boot_clock_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// When the process began, as CLOCK_BOOTTIME ns, from field 22 of
// /proc/self/stat (clock ticks since boot); -1 where /proc is missing.
long long process_start_boot_ns()
{
    std::FILE *file = std::fopen("/proc/self/stat", "r");
    if (!file)
        return -1;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = '\0';
    // The command name may hold blanks and parentheses: fields count from
    // the last ')'.
    const char *p = std::strrchr(buffer, ')');
    if (!p)
        return -1;
    unsigned long long start_ticks = 0;
    if (std::sscanf(p + 2,
                    "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d "
                    "%*d %llu",
                    &start_ticks) != 1)
        return -1;
    return static_cast<long long>(start_ticks) * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

LoadedModules loaded_modules()
{
    LoadedModules loaded;
    std::FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return loaded;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        const char *path = std::strchr(line, '/');
        if (!path || !std::strstr(path, ".so"))
            continue;
        std::string name(path);
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (const size_t at = name.find("/plugins/"); at != std::string::npos)
            loaded.plugins.insert(name.substr(at + 9));
        else
            loaded.libraries.insert(name);
    }
    std::fclose(maps);
    loaded.known = true;
    return loaded;
}
