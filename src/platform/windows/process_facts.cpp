#include "platform/process_facts.h"

// The start-up stamps are measured on Linux only.

long long boot_clock_ns()
{
    return -1;
}

long long process_start_boot_ns()
{
    return -1;
}

LoadedModules loaded_modules()
{
    return {};
}
