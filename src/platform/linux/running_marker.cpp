#include "platform/running_marker.h"

void mark_program_running()
{
    // Only the Windows installer looks for a running program.
}
