#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

// The one way the program runs work in the background: every thread of ours
// is a JobThread. The window's jobs subclass it; everything else (a name
// resolution, a voice listing, an engine held open, a device) runs through
// make_thread() or start(). Nothing thrown on one of these threads ends the
// process: it becomes a failure with its Italian reason. No thread is ever
// detached: one its owner gives up on is kept here until it ends, and the
// way out (process_exit.h) waits for the ones still counted against its one
// deadline.
namespace background {

using FailureHandler = std::function<void(const QString &reason)>;

class JobThread : public QThread {
    Q_OBJECT

public:
    explicit JobThread(QObject *parent = nullptr);
    ~JobThread() override;
};

// A thread for `work` that its caller owns, starts, interrupts and waits for
// (a device, an engine). What `work` throws goes to on_failure, on that
// thread; without one it is dropped. `work` and what it holds are let go of
// on that thread too.
std::unique_ptr<JobThread> make_thread(std::function<void()> work, FailureHandler on_failure = {});

// Runs `work` on a thread of its own that nobody waits for but the way out:
// it is counted as running (process_exit::settle()) until `work` returns, and
// asked to stop with the others by interrupt_all(). False, with `work` not
// run, when no thread could be started.
bool start(std::function<void()> work, FailureHandler on_failure = {});

// A thread its owner has stopped waiting for (blocked in a system call): it
// counts as abandoned, is kept here and freed once it ends.
void abandon(std::unique_ptr<JobThread> thread);

// Asks every thread started by start() to stop; called when the program
// begins to end.
void interrupt_all();

// Waits for a job asked to stop; one that has not stopped by the deadline is
// abandoned rather than destroyed while it runs (job is then empty), and its
// signals go nowhere.
template <typename Job> void finish_job(std::unique_ptr<Job> &job, QDeadlineTimer deadline)
{
    if (!job)
        return;
    if (!job->wait(deadline)) {
        job->disconnect();
        abandon(std::move(job));
    }
}

} // namespace background
