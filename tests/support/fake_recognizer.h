#pragma once

#include "app/services.h"
#include "speech/speech_recognizer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>

// A transcription as test tables write it: what was heard, and its text (the
// transcript or the failure's message). RequestFailed stands for a failed
// request to the service, Other for any other failure.
enum class Heard { Transcript, Unintelligible, RequestFailed, Other };
Q_DECLARE_METATYPE(Heard)

inline Transcription make_transcription(Heard heard, const QString &text)
{
    switch (heard) {
    case Heard::Transcript:
        return text;
    case Heard::Unintelligible:
        return Failure(RecognitionFailure::Unintelligible, text);
    case Heard::RequestFailed:
        return Failure(RecognitionFailure::Refused, text);
    case Heard::Other:
        break;
    }
    return Failure(RecognitionFailure::Device, text);
}

inline Heard heard_of(const Transcription &transcription)
{
    if (transcription)
        return Heard::Transcript;
    if (transcription.kind() == RecognitionFailure::Unintelligible)
        return Heard::Unintelligible;
    return is_request_failure(transcription.kind()) ? Heard::RequestFailed : Heard::Other;
}

inline QString text_of(const Transcription &transcription)
{
    return transcription ? *transcription : transcription.message();
}

// Shared between a test and the fake recognizers its dictations create.
struct FakeRecognizerState {
    // What the next recognizers do.
    bool open_ok = true;
    QString open_error = QStringLiteral("nessun microfono");
    QStringList unsupported_languages;
    bool capture_ok = true;
    QString capture_error = QStringLiteral("flusso audio interrotto");
    Transcription outcome = QStringLiteral("ciao");
    // When set, each capture waits for one release(), as for speech that has
    // not come yet, and gives up once its thread is asked to stop.
    bool gated = false;
    QSemaphore gate;
    void release(int n = 1) { gate.release(n); }

    std::atomic<int> created{0};
    std::atomic<int> opened{0};
    std::atomic<int> released{0};
    std::atomic<int> released_at_transcribe{-1}; // releases counted when transcribe began
    std::atomic<bool> capturing{false};
    QStringList languages() const
    {
        QMutexLocker lock(&mutex);
        return m_languages;
    }

    mutable QMutex mutex;
    QStringList m_languages;
};

class FakeRecognizer final : public SpeechRecognizer {
public:
    explicit FakeRecognizer(std::shared_ptr<FakeRecognizerState> state)
        : m_state(std::move(state))
    {
        ++m_state->created;
    }

    bool supports_language(const QString &lang_code) const override
    {
        return !m_state->unsupported_languages.contains(lang_code);
    }

    RecognitionResult<void> open_microphone() override
    {
        if (!m_state->open_ok)
            return Failure(RecognitionFailure::Device, m_state->open_error);
        ++m_state->opened;
        return {};
    }

    RecognitionResult<Utterance> capture_utterance() override
    {
        m_state->capturing = true;
        const bool heard = wait_for_speech();
        m_state->capturing = false;
        if (!heard)
            return Failure(RecognitionFailure::Interrupted, QStringLiteral("interrotto"));
        if (!m_state->capture_ok)
            return Failure(RecognitionFailure::Device, m_state->capture_error);
        return Utterance{QByteArray(3200, '\0')};
    }

    Transcription transcribe(const Utterance &, const QString &lang_code) override
    {
        m_state->released_at_transcribe = m_state->released.load();
        QMutexLocker lock(&m_state->mutex);
        m_state->m_languages.append(lang_code);
        return m_state->outcome;
    }

    void release_microphone() noexcept override { ++m_state->released; }

private:
    bool wait_for_speech()
    {
        if (!m_state->gated)
            return true;
        while (!m_state->gate.tryAcquire(1, 20)) {
            if (QThread::currentThread()->isInterruptionRequested())
                return false;
        }
        return true;
    }

    std::shared_ptr<FakeRecognizerState> m_state;
};

// base with its recognizer replaced by the fake.
inline Services with_fake_recognizer(Services base, std::shared_ptr<FakeRecognizerState> state)
{
    base.speech_recognizer = [state] { return std::make_unique<FakeRecognizer>(state); };
    return base;
}
