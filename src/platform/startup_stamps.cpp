/*
 * Writes timed start-up steps to standard error and, after the first painted frame, a summary of
 * what the process has mapped. One environment switch, read once, governs all of it. An event
 * filter on the window turns the first paint into two stamps and then the summary; the filter and
 * the summary each keep a flag, so repeats do nothing.
 */
#include "startup_stamps.h"

#include "process_facts.h"

#include <QEvent>
#include <QObject>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

bool read_enabled()
{
    // Unset, empty and exactly "0" mean off; any other text, even "no", means on.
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
    const long long boot = boot_clock_ns();
    // With a start at 5000000000 ns and now at 5012500000 ns this gives 12.5. A negative reading
    // from either clock gives -1.0, while mono_ns still holds.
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
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

void startup_stamps_watch_first_frame(QObject *window)
{
    // The filter is the window's child, so it is destroyed with it.
    if (startup_stamps_enabled())
        window->installEventFilter(new FirstFrameStamps(window));
}

void startup_report_loaded()
{
    if (!startup_stamps_enabled())
        return;
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    const LoadedModules loaded = loaded_modules();
    if (!loaded.known)
        return;
    std::string list;
    for (const std::string &plugin : loaded.plugins)
        list += ' ' + plugin;
    std::fprintf(stderr, "startup-plugins%s\nstartup-libraries %zu\n", list.c_str(),
                 loaded.libraries.size());
    std::fflush(stderr);
}
