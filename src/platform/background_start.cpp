#include "background_job.h"
#include "background_kept.h"
#include "process_exit.h"

#include <memory>
#include <utility>

// Apart from the rest of the facility: what the dictation module carries of
// it has no use for the way out's count.
namespace background {

bool start(std::function<void()> work, FailureHandler on_failure)
{
    std::unique_ptr<JobThread> thread;
    try {
        // Counted from now, so that the way out waits for it.
        auto running = std::make_shared<process_exit::Running>();
        thread = make_thread(
            [work = std::move(work), running = std::move(running)]() mutable {
                // Ends the count as the work ends, whatever it threw.
                const std::shared_ptr<process_exit::Running> held = std::move(running);
                work();
            },
            std::move(on_failure));
        detail::Kept &k = detail::kept();
        std::lock_guard lock(k.mutex);
        detail::Kept::reap(k.started);
        detail::Kept::reap(k.abandoned);
        k.started.reserve(k.started.size() + 1);
        thread->start();
        if (!thread->isRunning() && !thread->isFinished())
            return false;
        k.started.push_back(std::move(thread));
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace background
