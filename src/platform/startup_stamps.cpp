/*
 * Prints start-up timings on standard error and, after the first frame, what shared objects the
 * process has mapped, provided an environment variable asks for it. startup_stamp() measures each
 * step against the kernel's record of the process start; an event filter on the window makes the
 * two frame stamps and then calls startup_report_loaded(). The switch, the process start and the
 * reported flag are function-local statics, so they hold for the whole process.
 */
#include "startup_stamps.h"

#include <QEvent>
#include <QObject>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#ifdef __linux__
#include <ctime>
#include <unistd.h>
#endif

namespace {

// Unset, empty and exactly "0" mean off; other text, even "00" or "no", means on.
bool read_enabled()
{
    const char *value = std::getenv("TRADUTTORE_STARTUP_STAMPS");
    return value && *value && std::strcmp(value, "0") != 0;
}

// CLOCK_MONOTONIC on Linux.
long long monotonic_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// CLOCK_BOOTTIME goes on counting during suspend, as the start time in /proc does, so the two can
// be subtracted; CLOCK_MONOTONIC would fall short after a suspend.
long long boot_ns()
{
#ifdef __linux__
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
#else
    return -1;
#endif
}

// When the process began, as CLOCK_BOOTTIME ns, from field 22 of
// /proc/self/stat (clock ticks since boot); -1 where /proc is missing.
long long process_start_boot_ns()
{
#ifdef __linux__
    std::FILE *file = std::fopen("/proc/self/stat", "r");
    if (!file)
        return -1;
    char buffer[1024];
    // One byte is held back for the terminator, which strrchr() and sscanf() need.
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = '\0';
    // The command name may hold blanks and parentheses: fields count from
    // the last ')'.
    const char *p = std::strrchr(buffer, ')');
    if (!p)
        return -1;
    unsigned long long start_ticks = 0;
    // p + 2 skips the parenthesis and the blank, landing on field 3. The 19 starred conversions
    // pass over fields 3 to 21 and are not counted, so success returns 1.
    if (std::sscanf(p + 2,
                    "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d "
                    "%*d %llu",
                    &start_ticks) != 1)
        return -1;
    // At 100 ticks per second a tick is 10,000,000 ns, so 250 ticks give 2.5 s.
    return static_cast<long long>(start_ticks) * (1'000'000'000LL / sysconf(_SC_CLK_TCK));
#else
    return -1;
#endif
}

} // namespace

bool startup_stamps_enabled()
{
    static const bool enabled = read_enabled();
    return enabled;
}

void startup_stamp(const char *step)
{
    if (!startup_stamps_enabled())
        return;
    static const long long start_boot_ns = process_start_boot_ns();
    const long long mono = monotonic_ns();
    const long long boot = boot_ns();
    // A negative time means unknown, and ms is then printed as -1.0; mono_ns stays usable.
    const double ms = start_boot_ns >= 0 && boot >= 0 ? (boot - start_boot_ns) / 1e6 : -1.0;
    std::fprintf(stderr, "startup-stamp step=%s ms=%.1f mono_ns=%lld\n", step, ms, mono);
    std::fflush(stderr);
}

namespace {

class FirstFrameStamps final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter stays installed, so m_seen limits the stamps to the first paint.
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            startup_stamp("first_paint");
            // Queued: runs once the frame being painted has been flushed.
            QMetaObject::invokeMethod(
                this,
                [] {
                    startup_stamp("first_frame");
                    startup_report_loaded();
                },
                Qt::QueuedConnection);
        }
        // The base class returns false, which lets the paint go on to the window.
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

void startup_stamps_watch_first_frame(QObject *window)
{
    if (startup_stamps_enabled())
        window->installEventFilter(new FirstFrameStamps(window));
}

void startup_report_loaded()
{
    if (!startup_stamps_enabled())
        return;
    // Set before the maps are opened, so a failed attempt is not repeated.
    static bool reported = false;
    if (reported)
        return;
    reported = true;
#ifdef __linux__
    std::FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return;
    // A library usually has several mappings, one line each; the sets count it once.
    std::set<std::string> libraries;
    std::set<std::string> plugins;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        const char *path = std::strchr(line, '/');
        if (!path || !std::strstr(path, ".so"))
            continue;
        std::string name(path);
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        // "/plugins/" has 9 characters: "/usr/plugins/platforms/a.so" is listed as
        // "platforms/a.so".
        if (const size_t at = name.find("/plugins/"); at != std::string::npos)
            plugins.insert(name.substr(at + 9));
        else
            libraries.insert(name);
    }
    std::fclose(maps);
    std::string list;
    for (const std::string &plugin : plugins)
        list += ' ' + plugin;
    std::fprintf(stderr, "startup-plugins%s\nstartup-libraries %zu\n", list.c_str(),
                 libraries.size());
    std::fflush(stderr);
#endif
}
