#pragma once

#include "platform/result.h"

#include <QString>
#include <functional>
#include <memory>

class QAudioSource;
class QIODevice;
class UtteranceDetector;

// The system's default input, captured as 16 kHz mono 16-bit PCM. Lives on
// the thread that uses it.
class Microphone {
public:
    static constexpr int kSampleRate = 16000;

    Microphone();
    ~Microphone();
    Microphone(const Microphone &) = delete;
    Microphone &operator=(const Microphone &) = delete;

    // Opens the default input and starts capturing.
    Result<void> open();

    // Feeds captured audio to the detector until it completes; fails when the
    // device fails or the thread's interruption is requested.
    Result<void> capture(UtteranceDetector &detector);

    void close() noexcept;

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr; // owned by m_source
};
