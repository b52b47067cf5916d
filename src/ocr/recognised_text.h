#pragma once

#include <QString>

// Tesseract's text (one line end per line, a blank line between paragraphs)
// as the single-line input field takes it: each paragraph's lines joined by
// a blank (a word broken by a hyphen at a line's end joined whole),
// paragraphs by one line end, runs of blanks as one, nothing around.
QString join_recognised_lines(const QString &tesseract_text);
