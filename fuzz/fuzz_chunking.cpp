// Chunking: the chunks join back to the text, none is empty or over the
// limit, none ends inside a surrogate pair, and none ends inside a word when
// it holds a blank where it could have ended.
#include "property.h"
#include "translation/chunking.h"

#include <QTextBoundaryFinder>

namespace {

qsizetype code_points(const QString &text)
{
    qsizetype points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++points;
    }
    return points;
}

// Whether the chunk of text in [start, end) holds a blank after which it
// could have ended: one followed by a grapheme boundary. Boundaries are
// judged in the whole text, as the chunker judges them: Qt reads a combining
// mark after a blank at the very start of a string as a cluster of its own.
bool blank_to_end_at(const QString &text, QTextBoundaryFinder &graphemes, qsizetype start,
                     qsizetype end)
{
    for (qsizetype i = start; i + 1 < end; ++i) {
        if (!text.at(i).isSpace())
            continue;
        graphemes.setPosition(i + 1);
        if (graphemes.isAtBoundary())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the limit: small ones find the edge cases quickly;
    // with its top bit set, the text is repeated past the real limit.
    const bool real_limit = data[0] & 0x80;
    const int limit = real_limit ? kChunkCodePoints : 1 + data[0] % 64;
    // The rest is UTF-16, so that lone surrogates and every script occur.
    QString text(reinterpret_cast<const QChar *>(data + 1), qsizetype((size - 1) / 2));
    if (real_limit && !text.isEmpty()) {
        const QString unit = text;
        while (text.size() < 3 * kChunkCodePoints)
            text += unit;
    }

    const QStringList chunks = split_into_chunks(text, limit);
    require(chunks.join(QString()) == text, "the chunks join back to the text");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, text);
    qsizetype start = 0;
    for (qsizetype k = 0; k < chunks.size(); start += chunks.at(k).size(), ++k) {
        const QString &chunk = chunks.at(k);
        require(!chunk.isEmpty(), "no chunk is empty", QString::number(k));
        require(code_points(chunk) <= limit, "no chunk is over the limit",
                QStringLiteral("chunk %1 has %2 code points, limit %3")
                    .arg(k)
                    .arg(code_points(chunk))
                    .arg(limit));
        if (k + 1 < chunks.size()) {
            require(!(chunk.back().isHighSurrogate() && chunks.at(k + 1).front().isLowSurrogate()),
                    "no surrogate pair is cut", QString::number(k));
            // A sentence end is no word's inside, whatever letters meet there
            // (a trailing sound mark is a letter to Qt).
            const qsizetype cut = start + chunk.size();
            sentences.setPosition(cut);
            const bool inside_word = !sentences.isAtBoundary() && chunk.back().isLetterOrNumber() &&
                                     chunks.at(k + 1).front().isLetterOrNumber();
            require(!inside_word || !blank_to_end_at(text, graphemes, start, cut),
                    "no chunk ends inside a word when a blank lies within the limit",
                    shown(chunk.right(40)) + QStringLiteral(" | ") +
                        shown(chunks.at(k + 1).left(20)));
        }
    }
    return 0;
}
