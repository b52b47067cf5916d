#include "platform/process_end.h"

#include "platform/console.h"

void end_where_teardown_may_hang(int status)
{
    // Every DLL's own teardown was seen to wait for ever once a request had
    // been made.
    end_process_at_once(status);
}
