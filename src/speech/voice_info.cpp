/*
 * Formats a VoiceInfo as text, for display and for QDebug; the saver restores the stream's spacing
 * that nospace() changes.
 */
#include "voice_info.h"

QString voice_label(const VoiceInfo &voice)
{
    return voice.name + QStringLiteral(" (") + voice.languages.join(QStringLiteral(", ")) +
           QStringLiteral(")");
}

QDebug operator<<(QDebug debug, const VoiceInfo &voice)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "VoiceInfo(" << voice.id << ", " << voice.name << ", " << voice.languages
                    << ')';
    return debug;
}
