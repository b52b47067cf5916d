/*
 * Blocks in a local event loop while a timer checks for interruption first, then the deadline, and
 * otherwise runs the tick. m_quit remembers a quit() made before exec(), when m_loop.quit() alone
 * would have no effect.
 */
#include "interruptible_wait.h"

#include <QThread>

InterruptibleWait::InterruptibleWait(int poll_ms)
{
    m_poll.setInterval(poll_ms);
}

void InterruptibleWait::quit()
{
    m_quit = true;
    m_loop.quit();
}

InterruptibleWait::End InterruptibleWait::run(QDeadlineTimer deadline)
{
    End end = End::Quit;
    const auto stop = [&](End why) {
        end = why;
        m_quit = true;
        m_loop.quit();
    };
    QObject::connect(&m_poll, &QTimer::timeout, &m_loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            stop(End::Interrupted);
        else if (deadline.hasExpired())
            stop(End::TimedOut);
        else if (m_tick)
            m_tick();
    });
    if (!m_quit) {
        m_poll.start();
        m_loop.exec();
        m_poll.stop();
    }
    // The lambda refers to locals of this run, so it must not stay connected.
    QObject::disconnect(&m_poll, nullptr, &m_loop, nullptr);
    // This run is over: the next one waits again.
    m_quit = false;
    return end;
}
