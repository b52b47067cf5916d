#include "core_dumps.h"

#ifdef __linux__
#include <sys/prctl.h>

void keep_out_of_core_dumps()
{
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
#else
// Windows writes a dump only where the user has set one up.
void keep_out_of_core_dumps()
{
}
#endif
