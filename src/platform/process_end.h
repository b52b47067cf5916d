#pragma once

// Once the window and everything of ours are gone: ends the process at once
// with status where the system's own teardown of its libraries cannot be
// trusted to end (src/platform/<os>/process_end.cpp), else returns.
void end_where_teardown_may_hang(int status);
