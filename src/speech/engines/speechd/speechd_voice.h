#pragma once

#include "speech/voice_info.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

// The opaque id of a speech-dispatcher voice: output module, synthesis voice
// name and variant, enough for any connection to select it again. Any
// character of them, a tab or a backslash included, comes back from the parse.
QString speechd_voice_id(const QString &module, const QString &name, const QString &variant);

struct SpeechdVoiceId {
    QString module, name, variant;
};
std::optional<SpeechdVoiceId> parse_speechd_voice_id(const QString &id);

// A listed synthesis voice of one module as a VoiceInfo; "none" means no language.
VoiceInfo make_speechd_voice(const QString &module, const QString &name, const QString &language,
                             const QString &variant);

// One line of speech-dispatcher's voice list, past its "249-": name, tab,
// language, tab, variant, in UTF-8; a missing field is empty, and a line
// without a name is no voice.
std::optional<VoiceInfo> parse_speechd_voice_line(const QString &module, QByteArrayView line);
