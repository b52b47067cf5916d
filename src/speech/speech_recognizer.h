#pragma once

#include "platform/result.h"
#include "platform/service_kind.h"
#include "platform/service_seam.h"

#include <QByteArray>
#include <QString>

// Captured audio of one utterance: 16-bit little-endian mono PCM.
struct Utterance {
    QByteArray pcm;
    int sample_rate = 16000;
};

// Why a dictation ended without a transcript, when the exchange with the
// service did not fail as such (that is a NetworkFailure, nested in
// RecognitionKind).
enum class RecognitionFailure {
    Unintelligible, // the service understood nothing
    // The service answered, but not with a transcript:
    Refused,    // the service answered with an error
    KeyRefused, // the service refused the key (the message says what to do)
    Quota,      // the key has used up its quota
    Parse,      // the answer could not be read
    // Anything else:
    Key,         // no key to reach the service with
    Setting,     // a setting that cannot be used as it is
    Language,    // the service has no model for the language
    Device,      // the microphone or the audio system failed
    Encoding,    // the audio could not be encoded
    Interrupted, // the job was asked to stop
    Unavailable, // no recognizer at all
    Unexpected,  // anything else (out of memory, ...)
};

// The kind of a dictation's failure: the exchange's, or the dictation's own.
using RecognitionKind = ServiceKind<RecognitionFailure>;

// Whether the failure is one of a request to the service.
bool is_request_failure(RecognitionKind kind);

template <typename T> using RecognitionResult = Result<T, RecognitionKind>;

// The transcript, or why there is none.
using Transcription = RecognitionResult<QString>;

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
    virtual RecognitionResult<void> open_microphone() = 0;
    // Waits for speech with no time-out and returns when the speaker pauses.
    virtual RecognitionResult<Utterance> capture_utterance() = 0;
    virtual Transcription transcribe(const Utterance &utterance, const QString &lang_code) = 0;
    // Never throws; failures here are dropped, the outcome was already reported.
    virtual void release_microphone() noexcept = 0;
};

// Where the dictation job gets its recognizer (speech_factory.h makes the
// real one).
using SpeechRecognizers = ServiceSeam<SpeechRecognizer>;
