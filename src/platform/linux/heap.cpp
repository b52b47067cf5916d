/*
 * Limits what glibc's malloc keeps of freed memory.
 */
#include "platform/heap.h"

#include <malloc.h>

namespace {

constexpr int kTrimThresholdBytes = 128 * 1024; // glibc's own starting value

} // namespace

void configure_heap()
{
    mallopt(M_ARENA_MAX, 2);
    // Setting it also stops glibc from raising it by itself.
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
}

void return_freed_heap()
{
    malloc_trim(0);
}
