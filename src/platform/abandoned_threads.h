#pragma once

// Threads left running because they were blocked in a system call that never
// returned (a hung device or server). The process must then end without
// tearing down what they may still touch.
void note_abandoned_thread();
int abandoned_thread_count();
