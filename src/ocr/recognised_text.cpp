#include "recognised_text.h"

#include <QStringList>
#include <algorithm>
#include <utility>

namespace {

// "pa-" followed by "rola": a word broken at the line's end, not a dash.
bool broken_word(const QString &line, const QString &next)
{
    return line.size() >= 2 && line.back() == u'-' && line.at(line.size() - 2).isLetter() &&
           !next.isEmpty() && next.front().isLower();
}

// Whether over lies across most of under's width and half its height,
// and is the longer of the two.
bool lies_over(const QRect &over, const QRect &under)
{
    if (over.width() <= under.width() || under.isEmpty())
        return false;
    const QRect common = over.intersected(under);
    return common.width() * 10 >= under.width() * 9 && common.height() * 2 >= under.height();
}

} // namespace

QString join_recognised_lines(const QString &tesseract_text)
{
    QStringList paragraphs;
    QString paragraph;
    const auto end_paragraph = [&] {
        if (!paragraph.isEmpty())
            paragraphs.append(std::exchange(paragraph, QString()));
    };
    for (const QString &raw : tesseract_text.split(u'\n')) {
        const QString line = raw.simplified();
        if (line.isEmpty()) {
            end_paragraph();
            continue;
        }
        if (paragraph.isEmpty())
            paragraph = line;
        else if (broken_word(paragraph, line))
            paragraph = paragraph.chopped(1) + line;
        else
            paragraph += u' ' + line;
    }
    end_paragraph();
    return paragraphs.join(u'\n');
}

QString join_recognised_lines(const QList<RecognisedLine> &lines)
{
    QString text;
    for (const RecognisedLine &line : lines) {
        if (std::any_of(lines.begin(), lines.end(), [&](const RecognisedLine &other) {
                return lies_over(other.box, line.box);
            }))
            continue;
        if (line.starts_paragraph && !text.isEmpty())
            text += u'\n';
        // Tesseract ends each line's text with a line end of its own.
        text += line.text.simplified();
        text += u'\n';
    }
    return join_recognised_lines(text);
}
