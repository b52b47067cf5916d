#include "recognised_text.h"

#include <QStringList>
#include <utility>

namespace {

// "pa-" followed by "rola": a word broken at the line's end, not a dash.
bool broken_word(const QString &line, const QString &next)
{
    return line.size() >= 2 && line.back() == u'-' && line.at(line.size() - 2).isLetter() &&
           !next.isEmpty() && next.front().isLower();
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
