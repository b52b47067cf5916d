#include "memory_hand_back.h"

#include "curl_library.h"

#ifdef __GLIBC__
#include <chrono>
#include <condition_variable>
#include <malloc.h>
#include <mutex>
#include <thread>
#endif

#ifdef __GLIBC__

namespace {

// Long enough for the result to reach the window and be shown.
constexpr std::chrono::seconds kDelay{2};

struct HandBack {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::steady_clock::time_point due;
    bool pending = false;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return pending; });
            if (changed.wait_until(lock, due,
                                   [this] { return std::chrono::steady_clock::now() >= due; })) {
                pending = false;
                lock.unlock();
                // Its libraries' pages and what it allocated go too. On a
                // thread that ends with it: what the libraries' teardown
                // keeps per thread (their thread-local storage) must not
                // outlive them in a thread that goes on.
                std::thread(unload_curl_if_unused).join();
                // Every arena: the jobs' threads allocate in one of their own.
                malloc_trim(0);
                lock.lock();
            }
        }
    }
};

} // namespace

void hand_back_memory_soon()
{
    // Never destroyed: its thread waits for the process to end.
    static HandBack *const hand_back = [] {
        auto *state = new HandBack;
        std::thread([state] { state->run(); }).detach();
        return state;
    }();
    {
        std::lock_guard lock(hand_back->mutex);
        hand_back->due = std::chrono::steady_clock::now() + kDelay;
        hand_back->pending = true;
    }
    hand_back->changed.notify_all();
}

#else

void hand_back_memory_soon()
{
}

#endif
