// speech-dispatcher voices: any module, name and variant come back whole
// from the voice id; an id either parses to parts that make it again or is
// refused; a listed voice's languages follow its language field; a line of
// the service's voice list is a voice exactly when it names one, by its text
// before the first tab.
#include "property.h"
#include "speech/engines/speechd/speechd_voice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As a line of the voice list, bytes as the service sent them.
    const QByteArrayView line(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<VoiceInfo> listed = parse_speechd_voice_line(QStringLiteral("m"), line);
    const QString line_name =
        QString::fromUtf8(line.first(line.contains('\t') ? line.indexOf('\t') : line.size()));
    require(listed.has_value() == !line_name.isEmpty(), "a line is a voice when it names one");
    if (listed) {
        require(listed->name == line_name, "a listed voice is named by the line's first field");
        const std::optional<SpeechdVoiceId> parts = parse_speechd_voice_id(listed->id);
        require(parts && parts->module == u"m" && parts->name == line_name,
                "a listed voice's id holds its module and name", shown(listed->id));
    }

    // UTF-16, so that tabs, backslashes, controls and lone surrogates occur.
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));

    // As an id: refused, or parts that make exactly this id again.
    if (const std::optional<SpeechdVoiceId> parsed = parse_speechd_voice_id(text)) {
        require(!parsed->module.isEmpty() && !parsed->name.isEmpty(),
                "a parsed id has a module and a name");
        require(speechd_voice_id(parsed->module, parsed->name, parsed->variant) == text,
                "a parsed id is made again from its parts", shown(text));
    }

    // As a listed voice: U+FFFF separates module, name, language and variant.
    const QStringList fields = text.split(QChar(0xFFFF));
    const QString module = fields.value(0), name = fields.value(1), language = fields.value(2),
                  variant = fields.value(3);
    if (module.isEmpty() || name.isEmpty())
        return 0;
    const VoiceInfo voice = make_speechd_voice(module, name, language, variant);
    const std::optional<SpeechdVoiceId> back = parse_speechd_voice_id(voice.id);
    require(back.has_value(), "a listed voice's id parses", shown(voice.id));
    require(back->module == module && back->name == name && back->variant == variant,
            "module, name and variant round-trip through the id", shown(voice.id));
    require(voice.name == name, "the voice keeps its name");
    const bool none = language.isEmpty() || language == u"none";
    require(voice.languages == (none ? QStringList{} : QStringList{language}),
            "the languages are the language field, \"none\" and empty giving none");
    return 0;
}
