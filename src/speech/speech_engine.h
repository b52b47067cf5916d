#pragma once

#include "platform/result.h"
#include "voice_info.h"

#include <QList>
#include <QString>

// A text-to-speech engine instance over the system's installed voices.
// Instances are independent: one may list voices on the GUI thread while
// another speaks on a worker thread. Failing calls give an Italian reason.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // Installed voices in the engine's own order; empty when none or unreachable.
    virtual QList<VoiceInfo> voices() = 0;

    virtual Result<void> select_voice(const QString &id) = 0;
    // kMinSpeed..kMaxSpeed (speech_rate.h); the engine maps it to its own scale.
    virtual Result<void> set_rate(int rate) = 0;
    virtual Result<void> say(const QString &text) = 0;
    // Blocks until everything said has been spoken, the time limit passes or
    // the calling thread's interruption is requested (then speech is cancelled).
    virtual Result<void> wait_until_spoken(int timeout_ms) = 0;
    virtual void stop() = 0;
};

// The reason wait_until_spoken() gives when its time limit passed, the limit
// rounded up to whole seconds so that it is never understated.
inline QString speech_timed_out_reason(int timeout_ms)
{
    const int seconds = (timeout_ms + 999) / 1000;
    return QStringLiteral("la lettura non è terminata entro %1 secondi").arg(seconds);
}
