#include "platform/core_dumps.h"

// Windows writes a dump only where the user has set one up.
void keep_out_of_core_dumps()
{
}
