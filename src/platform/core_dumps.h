#pragma once

// From now on the process leaves no core file and its memory cannot be read
// by the user's other processes (/proc/PID/mem, environ, a debugger
// attaching), as ssh-agent does while it holds keys: called once a key is
// held. Linux; elsewhere it does nothing.
void keep_out_of_core_dumps();
