#pragma once

#include "voice_info.h"

#include <QList>
#include <QString>

// A text-to-speech engine instance over the system's installed voices.
// Instances are independent: one may list voices on the GUI thread while
// another speaks on a worker thread. Failing calls return false and leave
// an Italian reason in error().
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // Installed voices in the engine's own order; empty when none or unreachable.
    virtual QList<VoiceInfo> voices() = 0;

    virtual bool select_voice(const QString &id) = 0;
    // 50..300, higher is faster; the engine maps it to its own scale.
    virtual bool set_rate(int rate) = 0;
    virtual bool say(const QString &text) = 0;
    // Blocks until everything said has been spoken, the time limit passes or
    // the calling thread's interruption is requested (then speech is cancelled).
    virtual bool wait_until_spoken(int timeout_ms) = 0;
    virtual void stop() = 0;

    virtual QString error() const = 0;
};
