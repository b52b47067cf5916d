/*
 * Converts between speech-dispatcher's voices and the application's VoiceInfo, whose id packs
 * module, name and variant into one string. parse_speechd_voice_line splits a line of the
 * service's list and hands the fields to make_speechd_voice, which builds the id;
 * parse_speechd_voice_id later takes that id apart. Escaping and parsing must change together, or
 * ids made earlier stop resolving.
 */
#include "speechd_voice.h"

#include <QStringList>

namespace {

// Parts are joined by a tab; inside a part a tab is written as backslash and
// "t", a backslash as two backslashes, so any name round-trips.
constexpr QChar kIdSeparator = u'\t';
constexpr QChar kEscape = u'\\';

// The result holds no bare tab, so each one found in an id separates two parts.
QString escaped(const QString &part)
{
    QString out;
    out.reserve(part.size());
    for (const QChar c : part) {
        if (c == kEscape)
            out += QStringLiteral("\\\\");
        else if (c == kIdSeparator)
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

} // namespace

QString speechd_voice_id(const QString &module, const QString &name, const QString &variant)
{
    return escaped(module) + kIdSeparator + escaped(name) + kIdSeparator + escaped(variant);
}

std::optional<SpeechdVoiceId> parse_speechd_voice_id(const QString &id)
{
    // Starts with one empty part, and each separator opens another: an id ending in a tab has an
    // empty variant and still counts three parts.
    QStringList parts(1);
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id.at(i);
        if (c == kIdSeparator) {
            parts.append(QString());
        } else if (c != kEscape) {
            parts.last() += c;
        } else if (i + 1 < id.size() && id.at(i + 1) == u't') {
            parts.last() += kIdSeparator;
            ++i;
        } else if (i + 1 < id.size() && id.at(i + 1) == kEscape) {
            parts.last() += kEscape;
            ++i;
        } else {
            return std::nullopt; // not an escape this function writes
        }
    }
    // The variant may be empty, but without a module or a name there is no voice to select.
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

std::optional<VoiceInfo> parse_speechd_voice_line(const QString &module, QByteArrayView line)
{
    // "Alice", tab, "en", tab, "female1" splits at 5 into the name and the rest, then at 2 into
    // language and variant. With no tab at all, both are empty.
    const qsizetype first = line.indexOf('\t');
    const QByteArrayView name = first < 0 ? line : line.first(first);
    if (name.isEmpty())
        return std::nullopt;
    const QByteArrayView rest = first < 0 ? QByteArrayView() : line.sliced(first + 1);
    const qsizetype second = rest.indexOf('\t');
    const QByteArrayView language = second < 0 ? rest : rest.first(second);
    const QByteArrayView variant = second < 0 ? QByteArrayView() : rest.sliced(second + 1);
    return make_speechd_voice(module, QString::fromUtf8(name), QString::fromUtf8(language),
                              QString::fromUtf8(variant));
}
