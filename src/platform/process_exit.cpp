/*
 * Keeps one record of the shutdown: when its deadline began, how many Running holders are alive
 * and how many threads were given up on. begin_shutdown() fixes the deadline, settle() waits
 * against it until the holders are gone or the time is out, and finish() chooses by the abandoned
 * count between a plain return and an immediate exit. finish() therefore belongs after settle(),
 * which adds the stragglers to that count.
 */
#include "process_exit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace process_exit {

namespace {

// The C++ library's lock and condition rather than Qt's: ThreadSanitizer sees
// the wait give the lock up, which Qt's uninstrumented wait does unseen.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    QDeadlineTimer deadline;
    int running = 0;
    bool settled = false;
    std::atomic<int> abandoned{0};
};

State &state()
{
    static State s;
    return s;
}

} // namespace

void begin_shutdown()
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    if (!s.started) {
        s.started = true;
        s.deadline = QDeadlineTimer(kShutdownBudgetMs);
    }
}

QDeadlineTimer stop_deadline()
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    return s.started ? s.deadline : QDeadlineTimer(kShutdownBudgetMs);
}

bool shutting_down()
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    return s.started;
}

void note_abandoned()
{
    ++state().abandoned;
}

int abandoned_count()
{
    return state().abandoned.load();
}

Running::Running()
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    ++s.running;
}

Running::~Running()
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    --s.running;
    s.changed.notify_all();
}

int settle()
{
    // Fetched before the lock is taken: stop_deadline() locks the same mutex, which is not
    // recursive.
    const QDeadlineTimer deadline = stop_deadline();
    State &s = state();
    std::unique_lock lock(s.mutex);
    // Tested again after each wake-up, so one holder of several leaving only leads to another wait
    // for the time that remains.
    while (s.running > 0 && !deadline.hasExpired()) {
        if (deadline.isForever())
            s.changed.wait(lock);
        else
            s.changed.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()));
    }
    // Counted once: they are given up on for good.
    if (s.settled)
        return 0;
    s.settled = true;
    s.abandoned += s.running;
    return s.running;
}

int finish(int status)
{
    if (abandoned_count() == 0)
        return status;
    std::fflush(stdout);
    std::_Exit(status);
}

} // namespace process_exit
