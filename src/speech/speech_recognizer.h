#pragma once

#include <QByteArray>
#include <QString>

// Captured audio of one utterance: 16-bit little-endian mono PCM.
struct Utterance {
    QByteArray pcm;
    int sample_rate = 16000;
};

struct RecognitionOutcome {
    enum class Kind {
        Transcript,     // text is the transcript
        Unintelligible, // the service understood nothing
        RequestFailed,  // text is why the request to the service failed
        OtherFailure,   // text is the reason
    };
    Kind kind = Kind::OtherFailure;
    QString text;
};

// Microphone capture plus online recognition, used from one job's thread.
// Blocking calls return early with a failure once the calling thread's
// interruption is requested. Failure texts are Italian, without a prefix.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;

    // Also fails, before touching any device, when the recognizer is not
    // configured to reach its service.
    virtual bool open_microphone(QString *error) = 0;
    // Waits for speech with no time-out and returns when the speaker pauses.
    virtual bool capture_utterance(Utterance *utterance, QString *error) = 0;
    virtual RecognitionOutcome transcribe(const Utterance &utterance, const QString &lang_code) = 0;
    // Never throws; failures here are dropped, the outcome was already reported.
    virtual void release_microphone() noexcept = 0;
};
