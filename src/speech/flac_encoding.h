#pragma once

#include <QByteArray>
#include <QString>

// Encodes 16-bit little-endian mono PCM as a complete FLAC stream in memory
// (lossless, about half the bytes). Returns an empty array and sets *error
// (Italian) when the encoder fails.
QByteArray encode_flac(const QByteArray &pcm, int sample_rate, QString *error);
