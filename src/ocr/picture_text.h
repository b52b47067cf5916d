#pragma once

#include "ocr_engine.h"

#include <QImage>
#include <QString>
#include <functional>

// A recognition that lasts longer than this is ended.
inline constexpr int kRecognitionTimeLimitMs = 60'000;

// The text of the picture in path, read in a catalogue language (its display
// name for messages) by the engine OcrEngines makes. The language is checked
// before the picture is read. Blocks the calling thread; needs no window, so
// it serves the terminal as well as the window's job. progress gets 0 to 100.
OcrResult read_picture_text(const QString &path, const QString &language_code,
                            const QString &language_name,
                            const std::function<void(int)> &progress = {});

// The same for a picture already decoded (one pasted).
OcrResult recognise_picture_text(const QImage &picture, const QString &language_code,
                                 const QString &language_name,
                                 const std::function<void(int)> &progress = {});
