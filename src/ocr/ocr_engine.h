#pragma once

#include "platform/result.h"
#include "platform/service_seam.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QString>
#include <functional>

// What kind of failure left a picture without its text.
enum class OcrFailure {
    NotFound,    // the picture's file, or a folder on its path, is missing
    NotPicture,  // the file holds no picture that can be read
    TooLarge,    // the picture is larger than can be read safely
    Language,    // the language cannot be recognised here (no data, or none exists)
    TimedOut,    // the recognition outlasted its bound
    Interrupted, // the job was asked to stop
    Unavailable, // no recognition engine at all
    Unexpected,  // anything else (out of memory, ...)
};

using OcrResult = Result<QString, OcrFailure>;
using OcrReady = Result<void, OcrFailure>;

// What a recognition reports to and is bounded by.
struct OcrMonitor {
    std::function<void(int percent)> progress; // 0 to 100, rising; may be empty
    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever);
};

// Reads text from pictures, in one language at a time. Lives on the thread
// that created it; its calls block. recognize() returns early with a failure
// once that thread's interruption is requested, so a closing window never
// waits on a long recognition.
class OcrEngine {
public:
    virtual ~OcrEngine() = default;
    // Readies the engine for a catalogue language code (language_name, the
    // language's display name, is for the message): fails, saying what to
    // install, when this computer cannot read that language.
    virtual OcrReady prepare(const QString &language_code, const QString &language_name) = 0;
    // The picture's text, after prepare() succeeded: lines of a paragraph
    // joined by a blank, paragraphs by a line end; empty when there is none.
    virtual OcrResult recognize(const QImage &picture, const OcrMonitor &monitor) = 0;
};

// Where the picture-reading job gets its engine (ocr_factory.h makes the real one).
using OcrEngines = ServiceSeam<OcrEngine>;
