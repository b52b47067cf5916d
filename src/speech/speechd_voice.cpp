/*
 * Packs a voice's module, name and variant into one tab-separated id, unpacks such ids, and builds
 * the voice entry that carries one.
 */
#include "speechd_voice.h"

#include <QStringList>

namespace {

constexpr QChar kIdSeparator = u'\t'; // never part of a module or voice name

} // namespace

QString speechd_voice_id(const QString &module, const QString &name, const QString &variant)
{
    return module + kIdSeparator + name + kIdSeparator + variant;
}

std::optional<SpeechdVoiceId> parse_speechd_voice_id(const QString &id)
{
    const QStringList parts = id.split(kIdSeparator);
    // Only the variant may be empty: "m\tn\t" still splits into three parts, while "m\tn" gives
    // two and is refused.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return std::nullopt;
    return SpeechdVoiceId{parts[0], parts[1], parts[2]};
}

VoiceInfo make_speechd_voice(const QString &module, const QString &name, const QString &language,
                             const QString &variant)
{
    QStringList languages;
    if (!language.isEmpty() && language != QLatin1String("none"))
        languages.append(language);
    return {speechd_voice_id(module, name, variant), name, languages};
}
