#pragma once

#include <QString>

// How long the two fields' texts may be, in UTF-16 units. The toolkit's own
// limit (32,767) would cut a longer file, paste or translation without a word.
// The input takes twenty chunks and still types in about 25 ms a key; the
// read-only output takes four times that, more than any translation grows.
inline constexpr int kInputTextLimit = 100000;
inline constexpr int kOutputTextLimit = 4 * kInputTextLimit;
// The most bytes a file may take to fit the input: UTF-8 spends at most three
// bytes on one UTF-16 unit. A larger file is refused before it is read.
inline constexpr qint64 kInputFileByteLimit = 3 * qint64(kInputTextLimit);

// A count as Italian writes it ("100.000").
QString format_count(qsizetype count);

// The warning for a text refused whole because the input cannot hold it.
QString input_refused_text();

// The error for a file of count characters, too many for the input.
QString file_refused_text(qsizetype count);
