#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// A local event loop for a blocking call on a worker thread: it runs until
// quit(), the deadline, or the thread's interruption being requested, which
// it looks at every poll interval. Signals connected with context() as their
// context are delivered while it runs. It may be run again: each run() ends
// on its own quit(), and a quit() between two runs ends the next one at once.
class InterruptibleWait {
public:
    // Short enough that a closing window never waits long on a job.
    static constexpr int kDefaultPollMs = 50;

    enum class End { Quit, Interrupted, TimedOut };

    explicit InterruptibleWait(int poll_ms = kDefaultPollMs);
    InterruptibleWait(const InterruptibleWait &) = delete;
    InterruptibleWait &operator=(const InterruptibleWait &) = delete;

    // Called at every poll while the thread is not interrupted.
    void on_poll(std::function<void()> tick) { m_tick = std::move(tick); }

    // Ends the wait; while none runs, makes the next run() return at once.
    void quit();

    QObject *context() { return &m_loop; }

    End run(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

private:
    QEventLoop m_loop;
    QTimer m_poll;
    std::function<void()> m_tick;
    bool m_quit = false;
};
