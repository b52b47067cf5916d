#pragma once

#include "platform/result.h"

#include <QByteArray>

// Encodes 16-bit little-endian mono PCM as a complete FLAC stream in memory
// (lossless, about half the bytes).
Result<QByteArray> encode_flac(const QByteArray &pcm, int sample_rate);
