#include "recognised_text.h"

#include <QList>
#include <QRect>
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

struct Line {
    int block = 0;
    int paragraph = 0;
    QRect box;
    QStringList words;
};

// Tesseract's levels and columns in its TSV text.
enum Column {
    Level,
    Page,
    Block,
    Paragraph,
    LineNumber,
    Word,
    Left,
    Top,
    Width,
    Height,
    Confidence,
    Text,
    Columns
};
constexpr int kLineLevel = 4;
constexpr int kWordLevel = 5;

QList<Line> table_lines(const QString &tsv)
{
    QList<Line> lines;
    for (const QString &row : tsv.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList cells = row.split(u'\t');
        if (cells.size() < Columns)
            continue;
        const int level = cells[Level].toInt();
        if (level == kLineLevel) {
            Line line;
            line.block = cells[Block].toInt();
            line.paragraph = cells[Paragraph].toInt();
            line.box = QRect(cells[Left].toInt(), cells[Top].toInt(), cells[Width].toInt(),
                             cells[Height].toInt());
            lines.append(line);
        } else if (level == kWordLevel && !lines.isEmpty()) {
            // Only a tab would end the word early, and Tesseract reads none.
            const QString word = cells.mid(Text).join(u'\t').trimmed();
            if (!word.isEmpty())
                lines.last().words.append(word);
        }
    }
    return lines;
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

QString join_recognised_table(const QString &tesseract_tsv)
{
    const QList<Line> lines = table_lines(tesseract_tsv);
    QString text;
    const Line *previous = nullptr;
    for (const Line &line : lines) {
        if (line.words.isEmpty())
            continue;
        if (std::any_of(lines.begin(), lines.end(),
                        [&](const Line &other) { return lies_over(other.box, line.box); }))
            continue;
        if (previous && (previous->block != line.block || previous->paragraph != line.paragraph))
            text += u'\n';
        text += line.words.join(u' ') + u'\n';
        previous = &line;
    }
    return join_recognised_lines(text);
}
