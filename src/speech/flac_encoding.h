#pragma once

#include "speech_recognizer.h"

#include <QByteArray>

// Encodes 16-bit little-endian mono PCM as a complete FLAC stream in memory
// (lossless, about half the bytes).
RecognitionResult<QByteArray> encode_flac(const QByteArray &pcm, int sample_rate);
