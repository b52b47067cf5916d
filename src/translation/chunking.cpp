/*
 * Cuts a text into consecutive slices and computes the progress to show. Each round of the split
 * finds the furthest allowed end, then tries the kinds of cut from best to worst, where -1 means
 * that none lies in reach. The next slice starts exactly at the cut, so nothing is lost or
 * repeated. Limits are counted in code points, but positions are QString's UTF-16 units.
 */
#include "chunking.h"

#include <QTextBoundaryFinder>

namespace {

// The position count code points after start, or the end of text.
qsizetype advance_code_points(const QString &text, qsizetype start, int count)
{
    const qsizetype size = text.size();
    qsizetype end = start;
    for (int points = 0; points < count && end < size; ++points) {
        // A surrogate pair is two units but one code point; a lone surrogate counts as one.
        if (text.at(end).isHighSurrogate() && end + 1 < size && text.at(end + 1).isLowSurrogate())
            end += 2;
        else
            end += 1;
    }
    return end;
}

// The last boundary in (start, end], or -1.
qsizetype last_boundary(QTextBoundaryFinder &finder, qsizetype start, qsizetype end)
{
    finder.setPosition(end);
    // The check at end comes first because toPreviousBoundary() would step past a boundary lying
    // right there. Its -1 for no boundary also fails the test against start.
    const qsizetype at = finder.isAtBoundary() ? end : finder.toPreviousBoundary();
    return at > start ? at : -1;
}

bool is_line_break(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) ||
           c == QChar(0x0085);
}

// The last position in (start, end] right after a character that passes test,
// at a grapheme boundary and not between CR and LF, or -1.
template <typename Test>
qsizetype last_after(const QString &text, QTextBoundaryFinder &graphemes, qsizetype start,
                     qsizetype end, Test test)
{
    for (qsizetype p = end; p > start; --p) {
        if (!test(text.at(p - 1)))
            continue;
        // This case arises when the limit falls between CR and LF; the search then goes on further
        // back.
        if (p < text.size() && text.at(p - 1) == u'\r' && text.at(p) == u'\n')
            continue;
        // A space followed by a combining mark forms one grapheme with it, so the place after that
        // space is passed over.
        graphemes.setPosition(p);
        if (graphemes.isAtBoundary())
            return p;
    }
    return -1;
}

} // namespace

QStringList split_into_chunks(const QString &text, int chunk_code_points)
{
    QStringList chunks;
    const qsizetype size = text.size();
    if (size == 0)
        return chunks;
    QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, text);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < size) {
        // chunk_code_points must be at least 1: that puts limit beyond start, and so each cut too,
        // which is what ends the loop.
        const qsizetype limit = advance_code_points(text, start, chunk_code_points);
        qsizetype cut = limit;
        if (limit < size) {
            cut = last_boundary(sentences, start, limit);
            if (cut < 0)
                cut = last_after(text, graphemes, start, limit, is_line_break);
            if (cut < 0)
                cut =
                    last_after(text, graphemes, start, limit, [](QChar c) { return c.isSpace(); });
            if (cut < 0)
                cut = last_boundary(graphemes, start, limit);
            if (cut < 0)
                cut = limit; // one grapheme longer than a chunk
        }
        chunks.append(text.sliced(start, cut - start));
        start = cut;
    }
    return chunks;
}

int progress_after_chunk(int k, int n)
{
    // n must not be 0. Chunk 1 of 3 gives 33, and the last chunk gives 100.
    const double quotient = static_cast<double>(k) / static_cast<double>(n);
    return static_cast<int>(quotient * 100.0);
}
