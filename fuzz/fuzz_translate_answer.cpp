// Answers of both translation protocols, as bodies of a 200 answer and of a
// failed one. A text that is not blank never comes back as an empty
// translation; a translation is the answer's own text; a failure always says
// why, and quotes the service's own message exactly.
#include "property.h"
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

// What a web answer translates to: the first string of every segment.
QString web_text(const QJsonDocument &doc)
{
    QString text;
    for (const QJsonValue &segment : doc.array().at(0).toArray()) {
        const QJsonValue piece = segment.toArray().at(0);
        if (piece.isString())
            text += piece.toString();
    }
    return text;
}

QString cloud_text(const QJsonDocument &doc)
{
    return decode_html_entities(doc.object()
                                    .value(u"data")
                                    .toObject()
                                    .value(u"translations")
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(u"translatedText")
                                    .toString());
}

void check_success_answer(TranslateProtocol protocol, const QByteArray &body,
                          const QString &sent_text)
{
    const Result<QString> parsed = parse_translate_answer(protocol, body, sent_text);
    if (!parsed.ok()) {
        require(!parsed.error().isEmpty(), "a failure says why");
        return;
    }
    require(blank(sent_text) || !parsed.value().isEmpty(),
            "a text that is not blank never yields an empty translation");
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QString expected = protocol == TranslateProtocol::Web ? web_text(doc) : cloud_text(doc);
    require(parsed.value() == expected || (expected.isEmpty() && blank(sent_text)),
            "the translation is the answer's own text",
            shown(parsed.value()) + QStringLiteral(" instead of ") + shown(expected));
}

void check_failed_answer(TranslateProtocol protocol, int status, const QByteArray &body)
{
    const QString description = describe_http_failure(protocol, status, body);
    require(!description.isEmpty(), "a failed answer is described");
    const QJsonValue message =
        QJsonDocument::fromJson(body).object().value(u"error").toObject().value(u"message");
    // A block of the keyless endpoint is described as such; every other
    // message of the service is quoted.
    const bool quoted = protocol == TranslateProtocol::Cloud || !is_block_answer(status, body);
    if (quoted && message.isString() && !message.toString().isEmpty())
        require(description.contains(message.toString()),
                "the service's message appears verbatim in the description",
                shown(message.toString()) + QStringLiteral(" in ") + shown(description));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = input_bytes(data, size);
    for (const TranslateProtocol protocol : {TranslateProtocol::Web, TranslateProtocol::Cloud}) {
        for (const QString &sent : {QStringLiteral("Buongiorno a tutti."), QStringLiteral(" \n")})
            check_success_answer(protocol, body, sent);
        for (const int status : {400, 403, 404, 429, 500, 503})
            check_failed_answer(protocol, status, body);
    }
    return 0;
}
