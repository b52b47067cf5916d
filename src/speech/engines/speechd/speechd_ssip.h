#pragma once

#include "speech/speech_engine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>

// What one listing may read from speech-dispatcher. A real service sends
// about half a megabyte for espeak-ng's thirteen thousand voices, in lines
// of a hundred bytes; these stop a broken or hostile one from holding the
// listing or memory.
struct SsipLimits {
    static constexpr qint64 kDefaultMaxBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kDefaultMaxLineBytes = 4096;
    static constexpr std::chrono::milliseconds kDefaultDeadline{15000};

    qint64 max_bytes = kDefaultMaxBytes; // every reply of the listing together
    qsizetype max_line_bytes = kDefaultMaxLineBytes;
    std::chrono::milliseconds deadline = kDefaultDeadline; // the whole listing
};

struct SpeechdModuleVoices {
    QString module;
    QList<VoiceInfo> voices; // in the service's order
};

// The synthesis voices of every output module (or only of `module`), asked
// of speech-dispatcher over its own socket in its text protocol, a line a
// voice, without libspeechd's parsing, which costs a second of CPU for
// thirteen thousand voices. The socket is found as libspeechd finds it
// (SPEECHD_ADDRESS, else the user's runtime folder), and the service is
// spawned through libspeechd when nothing answers there. A module that
// refuses to be chosen is left out. Returns early once the calling thread's
// interruption is requested.
SpeechResult<QList<SpeechdModuleVoices>> list_speechd_voices(const QString &module = {},
                                                             const SsipLimits &limits = {});
