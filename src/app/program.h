#pragma once

#include "services.h"

#include <functional>

class MainWindow;

// What a host of the whole program (the closing tests' harness) adds to a
// run; the program itself runs with none.
struct ProgramHooks {
    // Changes the real services before they are installed (a connectivity
    // probe that never reaches out, say).
    std::function<void(Services &)> adjust_services;
    // The window is on screen and the event loop about to run.
    std::function<void(MainWindow &)> on_shown;
    // The window is gone: how many jobs (or threads of theirs) were
    // abandoned, and how many background threads (voice listings) were left
    // running at the deadline.
    std::function<void(int abandoned_jobs, int left_behind)> on_closed;
};

// The program: the command line, the application, the window and its event
// loop, and the way out. Returns the exit status (the loop's, or the command
// line's), unless a job had to be abandoned at close: then the process ends
// here at once with that status.
int run_program(int argc, char *argv[], const ProgramHooks &hooks = {});
