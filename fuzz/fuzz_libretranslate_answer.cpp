// LibreTranslate answers of any shape: a translation is exactly the server's
// translatedText; a refusal says why and quotes the server's error (verbatim
// unless long); the languages list never names a code the answer did not give.
#include "property.h"
#include "quoted_words.h"
#include "translation/libretranslate_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = input_bytes(data, size);
    const QJsonDocument doc = QJsonDocument::fromJson(body);

    // The text sent is not blank, which is what lets the check below demand a translation that is
    // not empty.
    const TranslationResult answer = parse_libretranslate_answer(body, QStringLiteral("testo"));
    if (answer) {
        // Compared as JSON values, not as strings: a translatedText that is missing, or is a
        // number such as 5, equals no string, so a translation made out of one breaks the
        // property.
        require(doc.object().value(u"translatedText") == QJsonValue(*answer),
                "the translation is the server's translatedText", shown(*answer));
        require(!answer->isEmpty(), "a text is never translated into nothing");
    } else {
        require(!answer.message().isEmpty(), "a failure says why");
    }

    // Undefined unless the body is an object with this member; only a string that is not empty has
    // to be quoted.
    const QJsonValue error = doc.object().value(u"error");
    for (const int status : {400, 403, 429, 500, 502}) {
        // The reason may depend on whether a key was sent, so each status is tried both ways.
        for (const bool has_key : {false, true}) {
            const QString reason = describe_libretranslate_failure(status, body, has_key).message;
            require(!reason.isEmpty(), "a refusal says why");
            if (error.isString() && !error.toString().isEmpty())
                require(reason.endsWith(QStringLiteral(" Risposta del server: ") +
                                        checked_quote(error.toString())),
                        "the server's text ends the reason", shown(reason));
        }
    }

    const Result<LibreLanguages, TranslationKind> languages = parse_libretranslate_languages(body);
    if (languages) {
        require(doc.isArray(), "languages come from a list");
        // An entry without a string code adds an empty string to this list. That is why the check
        // below also refuses an empty key, which the list alone could let through.
        QStringList given;
        for (const QJsonValue &entry : doc.array())
            given << entry.toObject().value(u"code").toString();
        for (auto it = languages->targets.cbegin(); it != languages->targets.cend(); ++it)
            require(!it.key().isEmpty() && given.contains(it.key()),
                    "every code served is one the answer gave", shown(it.key()));
    }
    return 0;
}
