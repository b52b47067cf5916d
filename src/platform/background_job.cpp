#include "background_job.h"

#include "background_kept.h"
#include "process_exit.h"
#include "unexpected_failure.h"

#include <iterator>
#include <mutex>
#include <utility>

namespace background {

JobThread::JobThread(QObject *parent)
    : QThread(parent)
{
}

JobThread::~JobThread() = default;

namespace {

// Runs one piece of work, catching everything it throws.
class WorkThread final : public JobThread {
public:
    WorkThread(std::function<void()> work, FailureHandler on_failure)
        : m_work(std::move(work))
        , m_on_failure(std::move(on_failure))
    {
    }

    ~WorkThread() override
    {
        // After run() has let go of them: seen through this lock, not Qt's.
        std::lock_guard lock(m_mutex);
    }

protected:
    void run() override
    {
        // Moved here, so that what the work holds goes on this thread.
        std::function<void()> work;
        FailureHandler on_failure;
        {
            std::lock_guard lock(m_mutex);
            work = std::exchange(m_work, {});
            on_failure = std::exchange(m_on_failure, {});
        }
        try {
            work();
        } catch (...) {
            try {
                const QString reason = unexpected_failure_reason();
                if (on_failure)
                    on_failure(reason);
            } catch (...) {
                // Out of memory even for the reason: nobody can be told.
            }
        }
    }

private:
    std::mutex m_mutex;
    std::function<void()> m_work;
    FailureHandler m_on_failure;
};

} // namespace

namespace detail {

Kept::~Kept()
{
    // The process is ending: what was started and still waits (a hand-back
    // of memory, say) is asked to stop and given a moment, unlocked, should
    // it start more on its way out.
    std::vector<std::unique_ptr<JobThread>> waited;
    {
        std::lock_guard lock(mutex);
        waited.swap(started);
    }
    const QDeadlineTimer deadline(kLastWaitMs);
    for (const auto &thread : waited)
        thread->requestInterruption();
    for (const auto &thread : waited)
        thread->wait(deadline);
    std::lock_guard lock(mutex);
    std::move(waited.begin(), waited.end(), std::back_inserter(started));
    reap(started);
    reap(abandoned);
    // Still blocked at the very end: the process goes with them.
    for (auto *list : {&started, &abandoned}) {
        for (auto &thread : *list)
            (void)thread.release();
    }
}

void Kept::reap(std::vector<std::unique_ptr<JobThread>> &threads)
{
    std::erase_if(threads, [](const std::unique_ptr<JobThread> &thread) {
        return thread->wait(QDeadlineTimer(0));
    });
}

Kept &kept()
{
    static Kept k;
    return k;
}

} // namespace detail

std::unique_ptr<JobThread> make_thread(std::function<void()> work, FailureHandler on_failure)
{
    return std::make_unique<WorkThread>(std::move(work), std::move(on_failure));
}

void abandon(std::unique_ptr<JobThread> thread)
{
    if (!thread)
        return;
    process_exit::note_abandoned();
    detail::Kept &k = detail::kept();
    std::lock_guard lock(k.mutex);
    detail::Kept::reap(k.started);
    detail::Kept::reap(k.abandoned);
    try {
        k.abandoned.push_back(std::move(thread));
    } catch (...) {
        // No room to keep it: let go of it, never destroy it while it runs.
        (void)thread.release();
    }
}

void interrupt_all()
{
    detail::Kept &k = detail::kept();
    std::lock_guard lock(k.mutex);
    for (const auto &thread : k.started)
        thread->requestInterruption();
}

} // namespace background
