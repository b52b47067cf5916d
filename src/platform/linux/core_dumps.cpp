/*
 * Makes the kernel write no core dump of this process.
 */
#include "platform/core_dumps.h"

#include <sys/prctl.h>

void keep_out_of_core_dumps()
{
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
