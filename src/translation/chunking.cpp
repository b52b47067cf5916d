#include "chunking.h"

QStringList split_into_chunks(const QString &text, int chunk_code_points)
{
    QStringList chunks;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        for (int points = 0; points < chunk_code_points && end < size; ++points) {
            if (text.at(end).isHighSurrogate() && end + 1 < size &&
                text.at(end + 1).isLowSurrogate())
                end += 2;
            else
                end += 1;
        }
        chunks.append(text.sliced(start, end - start));
        start = end;
    }
    return chunks;
}

int progress_after_chunk(int k, int n)
{
    const double quotient = static_cast<double>(k) / static_cast<double>(n);
    return static_cast<int>(quotient * 100.0);
}
