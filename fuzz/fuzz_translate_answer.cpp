// Answers of both translation protocols and of the translate_a/t route, as
// bodies of a 200 answer and of a failed one, and answers built from known
// segments. A text that is not blank
// never comes back as an empty translation; an answer built from segments
// gives exactly their text; a failure always says why, and quotes the
// service's own message (verbatim unless long).
#include "property.h"
#include "quoted_words.h"
#include "translation/google_translate_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool blank(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// The text as a Cloud answer writes it: HTML-escaped.
QString escaped(const QString &text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

// Answers built from known segments (the input cut at each zero byte): the
// parser must give back exactly their text.
void check_known_segments(const QByteArray &input)
{
    QStringList segments;
    for (const QByteArray &piece : input.split('\0'))
        segments.append(QString::fromUtf8(piece));
    const QString joined = segments.join(QString());
    const QString sent = QStringLiteral("Buongiorno a tutti.");

    QJsonArray list;
    for (const QString &segment : segments)
        list.append(
            QJsonArray{segment, QStringLiteral("originale"), QJsonValue(), QJsonValue(), 3});
    const QByteArray web =
        QJsonDocument(QJsonArray{list, QJsonValue(), QStringLiteral("it")}).toJson();
    const QJsonObject translation{{QStringLiteral("translatedText"), escaped(joined)}};
    const QJsonObject data{{QStringLiteral("translations"), QJsonArray{translation}}};
    const QByteArray cloud = QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson();

    // translate_a/t: one entry per q, a string or, with sl=auto, [text, language].
    QJsonArray plain_entries;
    QJsonArray detected_entries;
    for (const QString &segment : segments) {
        plain_entries.append(segment);
        detected_entries.append(QJsonArray{segment, QStringLiteral("it")});
    }
    for (const bool with_language : {false, true}) {
        const QJsonArray &entries = with_language ? detected_entries : plain_entries;
        QString language;
        const TranslationResult parsed =
            parse_web_t_answer(QJsonDocument(entries).toJson(), sent, &language);
        if (joined.isEmpty()) {
            require(!parsed.ok(), "an empty translation of a text is a failure");
            continue;
        }
        require(parsed.ok(), "a well-formed translate_a/t answer is read", parsed.message());
        require(parsed.value() == joined, "the translation is exactly the entries' text",
                shown(parsed.value()) + QStringLiteral(" instead of ") + shown(joined));
        require(language == (with_language ? QStringLiteral("it") : QString()),
                "the language named is the first entry's", shown(language));
    }

    for (const auto &[protocol, body] :
         {std::pair{TranslateProtocol::Web, web}, std::pair{TranslateProtocol::Cloud, cloud}}) {
        const TranslationResult parsed = parse_translate_answer(protocol, body, sent);
        if (joined.isEmpty()) {
            require(!parsed.ok(), "an empty translation of a text is a failure");
            continue;
        }
        require(parsed.ok(), "a well-formed answer is read", parsed.message());
        require(parsed.value() == joined, "the translation is exactly the segments' text",
                shown(parsed.value()) + QStringLiteral(" instead of ") + shown(joined));
    }
}

void check_success_answer(TranslateProtocol protocol, const QByteArray &body,
                          const QString &sent_text)
{
    const TranslationResult parsed = parse_translate_answer(protocol, body, sent_text);
    if (!parsed.ok()) {
        require(!parsed.message().isEmpty(), "a failure says why");
        return;
    }
    require(blank(sent_text) || !parsed.value().isEmpty(),
            "a text that is not blank never yields an empty translation");
}

void check_web_t_answer(const QByteArray &body, const QString &sent_text)
{
    const TranslationResult parsed = parse_web_t_answer(body, sent_text);
    if (!parsed.ok()) {
        require(!parsed.message().isEmpty(), "a failure says why");
        return;
    }
    require(blank(sent_text) || !parsed.value().isEmpty(),
            "a text that is not blank never yields an empty translation");
}

void check_failed_answer(TranslateProtocol protocol, int status, const QByteArray &body)
{
    const QString description = describe_http_failure(protocol, status, body).message;
    require(!description.isEmpty(), "a failed answer is described");
    const QJsonValue message =
        QJsonDocument::fromJson(body).object().value(u"error").toObject().value(u"message");
    // A block of the keyless endpoint is described as such; every other
    // message of the service is quoted.
    const bool quoted = protocol == TranslateProtocol::Cloud || !is_block_answer(status, body);
    if (quoted && message.isString() && !message.toString().isEmpty())
        require(description.contains(checked_quote(message.toString())),
                "the service's message appears quoted in the description",
                shown(message.toString()) + QStringLiteral(" in ") + shown(description));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = input_bytes(data, size);
    check_known_segments(body);
    for (const QString &sent : {QStringLiteral("Buongiorno a tutti."), QStringLiteral(" \n")})
        check_web_t_answer(body, sent);
    for (const TranslateProtocol protocol : {TranslateProtocol::Web, TranslateProtocol::Cloud}) {
        for (const QString &sent : {QStringLiteral("Buongiorno a tutti."), QStringLiteral(" \n")})
            check_success_answer(protocol, body, sent);
        for (const int status : {400, 403, 404, 429, 500, 503})
            check_failed_answer(protocol, status, body);
    }
    return 0;
}
