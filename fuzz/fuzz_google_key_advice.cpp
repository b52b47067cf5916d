// Google's error answers of any shape: advice names the key's setting and
// quotes the service's message (verbatim unless long); a link it repeats is an https page
// of google.com.
#include "platform/google_api_error.h"
#include "property.h"
#include "quoted_words.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

// Each input serves as the body of four failed answers. The expected message is dug out here with
// Qt's JSON classes, so the check does not lean on the reader it tests.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = input_bytes(data, size);
    // A body that is not JSON, or has no such members, gives an undefined value here instead of an
    // error; isString() is then false and the quote check below is left out.
    const QJsonValue message =
        QJsonDocument::fromJson(body).object().value(u"error").toObject().value(u"message");
    for (const int status : {400, 403, 429, 500}) {
        const GoogleApiError error = read_google_api_error(status, body);
        if (status == 429)
            require(error.problem != GoogleKeyProblem::None, "a 429 always names a key problem");
        if (!error.link.isEmpty()) {
            // The dot in ".google.com" matters: "console.google.com" passes, while "notgoogle.com"
            // does not.
            const QUrl link(error.link);
            require(link.scheme() == u"https" &&
                        (link.host() == u"google.com" || link.host().endsWith(u".google.com")),
                    "a link is an https page of google.com", shown(error.link));
        }
        const QString advice =
            google_key_advice(error, status, QStringLiteral("NOME_CHIAVE"), QStringLiteral("API"));
        // Null, not empty, is the sign for no advice, and it must agree with the problem in both
        // directions.
        require(advice.isNull() == (error.problem == GoogleKeyProblem::None),
                "advice exactly for a key problem");
        if (advice.isNull())
            continue;
        require(advice.contains(u"NOME_CHIAVE"), "the advice names the setting", shown(advice));
        if (message.isString() && !message.toString().isEmpty())
            require(advice.endsWith(QStringLiteral(" Risposta del servizio: ") +
                                    checked_quote(message.toString())),
                    "the service's message ends the advice", shown(advice));
    }
    return 0;
}
