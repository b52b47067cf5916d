/*
 * Keeps one process-wide atomic count, so several threads may report or read it at once.
 */
#include "abandoned_threads.h"

#include <atomic>

namespace {
std::atomic<int> g_abandoned{0};
}

void note_abandoned_thread()
{
    ++g_abandoned;
}

int abandoned_thread_count()
{
    return g_abandoned.load();
}
