#pragma once

#include <QString>
#include <QStringList>

// The service takes at most this many characters (Unicode code points) per request.
inline constexpr int kChunkCodePoints = 5000;

// Cuts text at fixed code-point positions; never splits a surrogate pair.
QStringList split_into_chunks(const QString &text, int chunk_code_points = kChunkCodePoints);

// Percentage shown after chunk k of n, computed in doubles as (k / n) * 100 and
// truncated, which is what users of the original program saw (29/100 -> 28).
int progress_after_chunk(int k, int n);
