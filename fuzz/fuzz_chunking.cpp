// Chunking: the chunks join back to the text, none is empty or over the
// limit, and none ends inside a surrogate pair.
#include "property.h"
#include "translation/chunking.h"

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
    for (qsizetype k = 0; k < chunks.size(); ++k) {
        const QString &chunk = chunks.at(k);
        require(!chunk.isEmpty(), "no chunk is empty", QString::number(k));
        require(code_points(chunk) <= limit, "no chunk is over the limit",
                QStringLiteral("chunk %1 has %2 code points, limit %3")
                    .arg(k)
                    .arg(code_points(chunk))
                    .arg(limit));
        if (k + 1 < chunks.size())
            require(!(chunk.back().isHighSurrogate() && chunks.at(k + 1).front().isLowSurrogate()),
                    "no surrogate pair is cut", QString::number(k));
    }
    return 0;
}
