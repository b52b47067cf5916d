#include "platform/heap.h"

// Windows' heap gives freed memory back by itself.

void configure_heap()
{
}

void return_freed_heap()
{
}
