#include "voice_order.h"

#include <algorithm>

namespace {

bool speaks_italian(const VoiceInfo &voice)
{
    return std::any_of(voice.languages.cbegin(), voice.languages.cend(), [](const QString &lang) {
        return lang.compare(QLatin1String("it"), Qt::CaseInsensitive) == 0 ||
               lang.startsWith(QLatin1String("it-"), Qt::CaseInsensitive) ||
               lang.startsWith(QLatin1String("it_"), Qt::CaseInsensitive);
    });
}

} // namespace

void order_voices(QList<VoiceInfo> &voices)
{
    struct Keyed {
        bool italian;
        QString language;
        const VoiceInfo *voice;
    };
    QList<Keyed> keyed;
    keyed.reserve(voices.size());
    for (const VoiceInfo &voice : voices)
        keyed.append({speaks_italian(voice), voice.languages.join(u',').toLower(), &voice});

    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.italian != b.italian)
            return a.italian;
        if (const int c = a.language.compare(b.language); c != 0)
            return c < 0;
        return a.voice->name.compare(b.voice->name, Qt::CaseInsensitive) < 0;
    });

    QList<VoiceInfo> ordered;
    ordered.reserve(voices.size());
    for (const Keyed &k : keyed)
        ordered.append(*k.voice);
    voices = std::move(ordered);
}
