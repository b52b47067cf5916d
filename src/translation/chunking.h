#pragma once

#include <QString>
#include <QStringList>

// The service takes at most this many characters (Unicode code points) per request.
inline constexpr int kChunkCodePoints = 5000;

// Cuts text into chunks of at most chunk_code_points code points that join
// back to it exactly. Each chunk but the last ends at the last sentence end
// within the limit, else after the last line break or white space, else at
// the last grapheme boundary, else at the limit itself; never inside a
// surrogate pair. A word or sentence cut in two is translated wrongly.
QStringList split_into_chunks(const QString &text, int chunk_code_points = kChunkCodePoints);

// Percentage shown after chunk k of n, computed in doubles as (k / n) * 100
// and truncated (29/100 -> 28).
int progress_after_chunk(int k, int n);
