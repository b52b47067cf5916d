#pragma once

#include <QDeadlineTimer>

// The one way the process ends. When the event loop ends, the jobs still
// running are asked to stop, and they and every other thread of ours get one
// shared deadline to wind down; one that has not stopped by then is counted
// here as abandoned, and the process then ends at once rather than tear down
// what such a thread may still touch.
namespace process_exit {

// How long everything still running at close has, all together.
inline constexpr int kShutdownBudgetMs = 3000;

// Starts the shared deadline (once; later calls change nothing).
void begin_shutdown();

// The deadline a wait for a thread at close uses: the shared one once the
// shutdown has begun, else (a window closed by a host that goes on) one of
// the same budget from now.
QDeadlineTimer stop_deadline();

bool shutting_down();

// A thread of ours, blocked in something that did not return (a hung device,
// a resolver, a speech service), left running.
void note_abandoned();

int abandoned_count();

// Held by a thread of ours that may still be running when the program ends
// (a voice listing) for as long as it runs; settle() waits for them.
class Running {
public:
    Running();
    ~Running();
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
};

// Waits, against stop_deadline(), for the threads holding a Running; those
// still running then count as abandoned too. Returns how many of them were
// given up on by this call (a later call counts none of them again).
int settle();

// status when nothing was abandoned; otherwise ends the process here at once
// with status (standard output flushed), skipping every destructor.
int finish(int status);

} // namespace process_exit
