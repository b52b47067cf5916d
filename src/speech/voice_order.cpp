/*
 * Sorts voices for choosing, links variants to their bases and folds text for searching. The
 * functions share no state, but variant_parents() returns positions in the list it was given, so
 * its result no longer fits once order_voices() has rearranged that list.
 */
#include "voice_order.h"

#include <QHash>
#include <algorithm>

namespace {

bool speaks_italian(const VoiceInfo &voice)
{
    // The separator is part of the prefix, so "it-IT" and "it_IT" count but "ita" doesn't.
    return std::any_of(voice.languages.cbegin(), voice.languages.cend(), [](const QString &lang) {
        return lang.compare(QLatin1String("it"), Qt::CaseInsensitive) == 0 ||
               lang.startsWith(QLatin1String("it-"), Qt::CaseInsensitive) ||
               lang.startsWith(QLatin1String("it_"), Qt::CaseInsensitive);
    });
}

QString base_key(const QString &name, const QStringList &languages)
{
    return name + u'\n' + languages.join(u'\n');
}

} // namespace

void order_voices(QList<VoiceInfo> &voices)
{
    // The keys are computed once per voice instead of at every comparison. The pointers lead into
    // voices, which must stay untouched until the sorted copy is complete.
    struct Keyed {
        bool italian;
        QString language;
        const VoiceInfo *voice;
    };
    QList<Keyed> keyed;
    keyed.reserve(voices.size());
    for (const VoiceInfo &voice : voices)
        keyed.append({speaks_italian(voice), voice.languages.join(u',').toLower(), &voice});

    // Stable, so voices that tie on all three keys keep the order they came in.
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

QList<int> variant_parents(const QList<VoiceInfo> &voices)
{
    // The first voice of a name and languages is the base; a twin of it is a
    // voice of its own, not a variant.
    QHash<QString, int> bases;
    for (int i = 0; i < voices.size(); ++i) {
        const QString key = base_key(voices[i].name, voices[i].languages);
        // insert() would replace an earlier entry, so this check is what makes the first twin the
        // base.
        if (!bases.contains(key))
            bases.insert(key, i);
    }

    QList<int> parents(voices.size(), -1);
    for (int i = 0; i < voices.size(); ++i) {
        const qsizetype plus = voices[i].name.indexOf(u'+');
        // Skips names without a "+" and names that start with one, which would leave an empty base
        // name.
        if (plus <= 0)
            continue;
        const auto base = bases.constFind(base_key(voices[i].name.left(plus), voices[i].languages));
        if (base != bases.constEnd() && !voices[*base].name.contains(u'+'))
            parents[i] = *base;
    }
    return parents;
}

QString fold_for_search(const QString &text)
{
    // Decomposition splits an accented letter into the letter and a combining mark, which the loop
    // then drops: "Città" becomes "citta".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}
