/*
 * Runs speech engines on threads of their own, so that an opening that hangs holds the caller no
 * longer than a bound. In run_with_engine the thread opens the engine, sets opened, runs the work,
 * closes the engine and sets done, while the caller waits for the two flags in turn and can give
 * up only before the first. HeldSpeechEngine keeps an engine open without waiting for it and asks
 * for its release on destruction. In both, the flags live in a shared block that a thread can go
 * on using after its caller has left.
 */
#include "engine_host.h"

#include "platform/background_job.h"
#include "platform/process_exit.h"
#include "platform/unexpected_failure.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A passed deadline or an interruption request does not signal the condition, so a waiting caller
// wakes this often to look.
constexpr std::chrono::milliseconds kPoll{50};
constexpr std::chrono::milliseconds kHeldCloseWait{2000};

QString no_engine_reason()
{
    return QStringLiteral("nessun motore di sintesi vocale disponibile");
}

} // namespace

namespace {
std::atomic<long long> g_open_bound_ms{kEngineOpenBound.count()};
std::atomic<int> g_left_behind{0};
} // namespace

int engine_threads_left_behind()
{
    return g_left_behind.load();
}

std::chrono::milliseconds engine_open_bound()
{
    return std::chrono::milliseconds(g_open_bound_ms.load());
}

void set_engine_open_bound(std::chrono::milliseconds bound)
{
    g_open_bound_ms = bound.count();
}

QString engine_open_timed_out_reason(std::chrono::milliseconds bound)
{
    // Rounds up to whole seconds: 8000 ms gives 8, 8001 gives 9, and 1 to 1000 give 1, which takes
    // the singular sentence.
    const auto seconds = (bound.count() + 999) / 1000;
    return seconds == 1
               ? QStringLiteral("il motore di sintesi vocale non si è avviato entro 1 secondo")
               : QStringLiteral("il motore di sintesi vocale non si è avviato entro %1 secondi")
                     .arg(seconds);
}

namespace {

// What the caller and the engine's thread share; the caller may be gone
// before the thread ends.
struct RunState {
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    bool done = false;
    // Set by the caller under the mutex, and only while opened is still false.
    bool abandoned = false;
    SpeechResult<void> result;
};

} // namespace

SpeechResult<void> run_with_engine(const std::function<SpeechResult<void>(SpeechEngine &)> &work)
{
    const std::chrono::milliseconds bound = engine_open_bound();
    const SpeechEngines::Factory factory = SpeechEngines::installed();
    if (!factory)
        return Failure(SpeechFailure::Unavailable, no_engine_reason());
    auto state = std::make_shared<RunState>();
    // state and factory are copied, but work is a reference into the caller's call: it stays valid
    // because the caller leaves before done only after setting abandoned.
    std::unique_ptr<background::JobThread> host = background::make_thread([state, factory, &work] {
        std::unique_ptr<SpeechEngine> engine;
        QString open_failure;
        try {
            engine = factory();
        } catch (...) {
            open_failure = unexpected_failure_reason();
        }
        {
            // Setting opened and reading abandoned under one lock settles the race: either the
            // caller sees opened and stays for the work, or this thread sees abandoned and never
            // touches it.
            std::lock_guard lock(state->mutex);
            state->opened = true;
            // Too late: the caller has given up and `work` is gone.
            if (state->abandoned) {
                engine.reset();
                --g_left_behind;
                return;
            }
        }
        state->changed.notify_all();
        // Nothing thrown leaves this thread: it becomes the job's failure.
        SpeechResult<void> result;
        try {
            // A factory that threw gives Unexpected; one that returned null gives Unavailable.
            if (!open_failure.isNull())
                result = Failure(SpeechFailure::Unexpected, open_failure);
            else
                result = engine ? work(*engine)
                                : SpeechResult<void>(
                                      Failure(SpeechFailure::Unavailable, no_engine_reason()));
        } catch (...) {
            result = Failure(SpeechFailure::Unexpected, unexpected_failure_reason());
        }
        // Closed before done is set, so the engine is gone by the time the caller gets its result.
        engine.reset();
        {
            std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->done = true;
        }
        state->changed.notify_all();
    });
    host->start();

    QThread *const caller = QThread::currentThread();
    std::unique_lock lock(state->mutex);
    const QDeadlineTimer open_deadline(bound);
    // opened is looked at before the deadline, so an engine that came up just as time ran out is
    // still used.
    while (!state->opened) {
        if (open_deadline.hasExpired()) {
            // Counted before the thread can see it, which uncounts it.
            ++g_left_behind;
            state->abandoned = true;
            lock.unlock();
            // Still blocked in the speech service: never waited on again, and
            // kept by the background facility until it ends.
            background::abandon(std::move(host));
            return Failure(SpeechFailure::Unreachable, engine_open_timed_out_reason(bound));
        }
        state->changed.wait_for(lock, kPoll);
    }
    // No deadline applies here: the work is running and uses the caller's data, so the caller can
    // only pass an interruption on and wait.
    while (!state->done) {
        if (caller->isInterruptionRequested())
            host->requestInterruption();
        state->changed.wait_for(lock, kPoll);
    }
    SpeechResult<void> result = std::move(state->result);
    lock.unlock();
    host->wait();
    return result;
}

struct HeldSpeechEngine::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // release goes from the owner to the thread, closed comes back from the thread.
    bool release = false;
    bool closed = false;
};

HeldSpeechEngine::HeldSpeechEngine()
    : m_shared(std::make_shared<Shared>())
{
    const SpeechEngines::Factory factory = SpeechEngines::installed();
    if (!factory) {
        // No thread will ever set closed, so it is set here; otherwise the destructor would wait
        // out its whole limit.
        m_shared->closed = true;
        return;
    }
    const bool started = background::start([shared = m_shared, factory] {
        std::unique_ptr<SpeechEngine> engine;
        try {
            engine = factory();
        } catch (...) {
            // Held only to be held: a failure to open changes nothing.
        }
        std::unique_lock lock(shared->mutex);
        // If the owner went away while the engine was still opening, release is already true and
        // this returns at once.
        shared->changed.wait(lock, [&] { return shared->release; });
        // Closing may be slow, and the destructor needs the mutex to come back from its timed
        // wait, so the lock is not held meanwhile.
        lock.unlock();
        engine.reset();
        lock.lock();
        shared->closed = true;
        lock.unlock();
        shared->changed.notify_all();
    });
    if (!started)
        m_shared->closed = true;
}

HeldSpeechEngine::~HeldSpeechEngine()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->release = true;
    m_shared->changed.notify_all();
    // At close, no longer than what is left of the program's one deadline;
    // one still closing then is counted by the way out, which waits for it.
    const QDeadlineTimer deadline = process_exit::shutting_down() ? process_exit::stop_deadline()
                                                                  : QDeadlineTimer(kHeldCloseWait);
    // With no time left this becomes 0, and closed is checked without a real wait.
    m_shared->changed.wait_for(
        lock, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())),
        [this] { return m_shared->closed; });
}
