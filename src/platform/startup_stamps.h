#pragma once

// With TRADUTTORE_STARTUP_STAMPS=1 in the environment, start-up reports each
// of its steps on standard error, one line each:
//   startup-stamp step=NAME ms=MS mono_ns=NS
// MS is the time since the process was started (from /proc, 10 ms steps),
// NS the CLOCK_MONOTONIC time, so that a caller who noted when it started the
// process can subtract exactly. Without the variable a stamp costs one test.
// Uses only the C library: safe before the application object exists.
bool startup_stamps_enabled();
void startup_stamp(const char *step);

class QObject;

// Stamps "first_paint" at the window's first paint and "first_frame" once that
// frame has been handed to the window system, then reports what is loaded.
// Does nothing without the variable.
void startup_stamps_watch_first_frame(QObject *window);

// Once, at the first frame: the toolkit plug-ins and libraries the process
// has mapped, as "startup-plugins ..." and "startup-libraries N" lines.
void startup_report_loaded();
