#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// Captured audio of one utterance: 16-bit little-endian mono PCM.
struct Utterance {
    QByteArray pcm;
    int sample_rate = 16000;
};

// Why a dictation gave no transcript.
struct RecognitionFailure {
    enum class Kind {
        Unintelligible, // the service understood nothing
        RequestFailed,  // reason says why the request to the service failed
        Other,          // reason says what else failed
    };
    Kind kind = Kind::Other;
    QString reason;
};

// The transcript, or why there is none.
using Transcription = Result<QString, RecognitionFailure>;

// Microphone capture plus online recognition, used from one job's thread.
// Blocking calls return early with a failure once the calling thread's
// interruption is requested. Failure texts are Italian, without a prefix.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;

    // Whether the service can recognise speech in this language at all.
    virtual bool supports_language(const QString &lang_code) const
    {
        (void)lang_code;
        return true;
    }
    // Also fails, before touching any device, when the recognizer is not
    // configured to reach its service.
    virtual Result<void> open_microphone() = 0;
    // Waits for speech with no time-out and returns when the speaker pauses.
    virtual Result<Utterance> capture_utterance() = 0;
    virtual Transcription transcribe(const Utterance &utterance, const QString &lang_code) = 0;
    // Never throws; failures here are dropped, the outcome was already reported.
    virtual void release_microphone() noexcept = 0;
};
