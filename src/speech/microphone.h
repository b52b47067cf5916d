#pragma once

#include "speech_recognizer.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace background {
class JobThread;
}

// The system's default input, captured as 16 kHz mono 16-bit PCM, one
// utterance at a time. Used from one thread; the device itself lives on a
// thread of its own, so that an audio system that hangs can be given up on
// instead of holding the caller for ever.
class Microphone {
public:
    static constexpr int kSampleRate = 16000;
    // How long opening may take before the audio system counts as hung.
    static constexpr int kOpenTimeoutMs = 5000;

    explicit Microphone(int open_timeout_ms = kOpenTimeoutMs);
    ~Microphone();
    Microphone(const Microphone &) = delete;
    Microphone &operator=(const Microphone &) = delete;

    // Opens the default input and starts listening.
    RecognitionResult<void> open();

    // Waits, with no time-out, until one utterance has been heard; fails when
    // the device fails or disappears, or the calling thread's interruption is
    // requested. The device is let go of before it returns.
    RecognitionResult<QByteArray> capture();

    void close() noexcept;

    struct Shared;

private:
    void release(int wait_ms) noexcept;

    int m_open_timeout_ms;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<background::JobThread> m_thread;
};
