#pragma once

class QLineEdit;

// When Tab brings the focus to a line edit, Qt lets the field select its text
// (which may report a caret move) before it reports the new focus to
// assistive tools. A screen reader then takes the focus silently from the
// caret report and drops the focus report that follows as a repeat, so the
// field goes unannounced or has its text read before its name. This has the
// field select its text only after the focus has been reported, and drop
// the selection on leaving only after the next control's focus has been,
// while a screen reader is listening.
// Once per field: a second call changes nothing.
void report_focus_before_caret(QLineEdit *field);
