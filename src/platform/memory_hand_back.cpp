#include "memory_hand_back.h"

#include "background_job.h"
#include "heap.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Long enough for the result to reach the window and be shown.
constexpr std::chrono::seconds kDelay{2};
// How often the wait looks whether the program is closing.
constexpr std::chrono::milliseconds kPoll{50};

struct HandBack {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::steady_clock::time_point due;
    bool pending = false;
    bool running = false; // a thread is waiting for `due`
    std::vector<void (*)()> let_go;
};

HandBack &hand_back()
{
    // Never destroyed: its thread may still wait when the process's statics go.
    static HandBack *const state = new HandBack;
    return *state;
}

// Waits for the hand-back that is due, makes it and ends: libcurl is
// unloaded on a thread that ends with it, so that what its libraries keep
// per thread (their thread-local storage) does not outlive them.
void hand_back_when_due(HandBack &state)
{
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now < state.due) {
            state.changed.wait_for(
                lock, std::min<std::chrono::steady_clock::duration>(state.due - now, kPoll));
            continue;
        }
        state.pending = false;
        const std::vector<void (*)()> let_go = state.let_go;
        lock.unlock();
        for (void (*release)() : let_go)
            release();
        // Every arena: the jobs' threads allocate in one of their own.
        return_freed_heap();
        lock.lock();
        if (!state.pending)
            break;
    }
    state.running = false;
}

} // namespace

void hand_back_memory_soon()
{
    HandBack &state = hand_back();
    std::unique_lock lock(state.mutex);
    state.due = std::chrono::steady_clock::now() + kDelay;
    state.pending = true;
    if (state.running) {
        state.changed.notify_all();
        return;
    }
    state.running = true;
    lock.unlock();
    if (!background::start([&state] { hand_back_when_due(state); },
                           [&state](const QString &) {
                               std::lock_guard failed(state.mutex);
                               state.running = false;
                           })) {
        lock.lock();
        state.running = false;
    }
}

void let_go_at_hand_back(void (*let_go)())
{
    HandBack &state = hand_back();
    std::lock_guard lock(state.mutex);
    if (std::find(state.let_go.begin(), state.let_go.end(), let_go) == state.let_go.end())
        state.let_go.push_back(let_go);
}
