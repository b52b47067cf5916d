#include "platform/process_end.h"

void end_where_teardown_may_hang(int)
{
    // Linux runs the libraries' teardown to its end.
}
