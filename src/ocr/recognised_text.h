#pragma once

#include <QList>
#include <QRect>
#include <QString>

// Tesseract's text (one line end per line, a blank line between paragraphs)
// as the single-line input field takes it: each paragraph's lines joined by
// a blank (a word broken by a hyphen at a line's end joined whole),
// paragraphs by one line end, runs of blanks as one, nothing around.
QString join_recognised_lines(const QString &tesseract_text);

// One line as Tesseract read it, with its box in the picture.
struct RecognisedLine {
    QRect box;
    QString text;
    bool starts_paragraph = false;
};

// The same from Tesseract's lines, less those lying over another, longer
// line: Tesseract at times finds a few letters of a line (accented ones,
// those reaching below it) as a line of their own, and reads them twice.
QString join_recognised_lines(const QList<RecognisedLine> &lines);
