/*
 * Keeps one process-wide record of the shutdown: its deadline, how many threads hold a Running,
 * and how many were given up on. settle() waits until none is running or the deadline passes and
 * adds the rest to the abandoned ones, so it has to come before finish(), which decides by that
 * number.
 */
#include "process_exit.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace process_exit {

namespace {

struct State {
    QMutex mutex;
    QWaitCondition changed;
    bool started = false;
    QDeadlineTimer deadline;
    int running = 0;
    bool settled = false;
    // Atomic because note_abandoned() and abandoned_count() use it without the mutex.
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
    QMutexLocker lock(&s.mutex);
    if (!s.started) {
        s.started = true;
        s.deadline = QDeadlineTimer(kShutdownBudgetMs);
    }
}

QDeadlineTimer stop_deadline()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.started ? s.deadline : QDeadlineTimer(kShutdownBudgetMs);
}

bool shutting_down()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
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
    QMutexLocker lock(&s.mutex);
    ++s.running;
}

Running::~Running()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    --s.running;
    s.changed.wakeAll();
}

int settle()
{
    // Fetched before locking: stop_deadline() takes the same non-recursive mutex and would
    // deadlock under it.
    const QDeadlineTimer deadline = stop_deadline();
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // With two still running, the first to end wakes this with 1 left, and the wait resumes on the
    // same deadline.
    while (s.running > 0) {
        if (!s.changed.wait(&s.mutex, deadline))
            break;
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
