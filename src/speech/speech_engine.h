#pragma once

#include "platform/result.h"
#include "platform/service_seam.h"
#include "voice_info.h"

#include <QList>
#include <QString>

// What kind of failure a speech engine met.
enum class SpeechFailure {
    Unreachable,  // the speech service could not be reached
    NotInstalled, // the voice (or its module) is not installed
    Refused,      // the engine refused a voice, rate or text
    TimedOut,     // speech did not end within its time limit
    Interrupted,  // the calling thread was asked to stop
    Cancelled,    // the service cancelled the speech itself
    Engine,       // the engine reported an error of its own
    Unavailable,  // no engine at all
    Unexpected,   // anything else (out of memory, ...)
};

template <typename T> using SpeechResult = Result<T, SpeechFailure>;

// A text-to-speech engine instance over the system's installed voices.
// Instances are independent: one may list voices on the GUI thread while
// another speaks on a worker thread. Failures carry an Italian message.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // Installed voices in the engine's own order; a failure when the engine
    // or its service could not be asked.
    virtual SpeechResult<QList<VoiceInfo>> voices() = 0;

    virtual SpeechResult<void> select_voice(const QString &id) = 0;
    // kMinSpeed..kMaxSpeed (speech_rate.h); the engine maps it to its own scale.
    virtual SpeechResult<void> set_rate(int rate) = 0;
    virtual SpeechResult<void> say(const QString &text) = 0;
    // Blocks until everything said has been spoken, the time limit passes or
    // the calling thread's interruption is requested (then speech is cancelled).
    virtual SpeechResult<void> wait_until_spoken(int timeout_ms) = 0;
    virtual void stop() = 0;
};

// Where the window, the voice listing and the speaking job get their engine
// instances (speech_factory.h makes the real ones).
using SpeechEngines = ServiceSeam<SpeechEngine>;

// The failure wait_until_spoken() gives when its time limit passed, the limit
// rounded up to whole seconds so that it is never understated.
inline Failure<SpeechFailure> speech_timed_out(int timeout_ms)
{
    const int seconds = (timeout_ms + 999) / 1000;
    return Failure(SpeechFailure::TimedOut,
                   QStringLiteral("la lettura non è terminata entro %1 secondi").arg(seconds));
}
