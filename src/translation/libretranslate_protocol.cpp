#include "libretranslate_protocol.h"

#include "platform/service_words.h"
#include "platform/settings.h"
#include "translation_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

Failure<TranslationFailure> unexpected(const QString &what)
{
    return Failure(TranslationFailure::Parse,
                   QStringLiteral("il server LibreTranslate ha dato una risposta non valida (") +
                       what + QStringLiteral(")."));
}

QString server_text(const QByteArray &body)
{
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(u"error");
    return error.isString() ? error.toString() : QString();
}

} // namespace

LibreTranslateSettings LibreTranslateSettings::from_environment()
{
    declare_translation_settings();
    LibreTranslateSettings settings;
    const QByteArray url = service_setting(kLibreTranslateUrlSetting).trimmed();
    if (!url.isEmpty())
        settings.url = QUrl(QString::fromUtf8(url), QUrl::StrictMode);
    settings.key = service_setting(kLibreTranslateKeySetting).trimmed();
    return settings;
}

std::optional<Failure<TranslationFailure>> LibreTranslateSettings::problem() const
{
    const auto setting = [](QString text) {
        return Failure(TranslationFailure::Setting, std::move(text));
    };
    if (url.isEmpty())
        return setting(
            QStringLiteral("il motore LibreTranslate non sa a quale server rivolgersi: imposta "
                           "TRADUTTORE_LIBRETRANSLATE_URL con il suo indirizzo (per esempio "
                           "http://localhost:5000)."));
    if (!url.isValid() || url.isRelative() ||
        (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        return setting(QStringLiteral("l'indirizzo in TRADUTTORE_LIBRETRANSLATE_URL non è valido: "
                                      "serve un indirizzo http:// o https://, per esempio "
                                      "http://localhost:5000."));
    if (!key.isEmpty() && !is_valid_key(key))
        return Failure(TranslationFailure::Key,
                       QStringLiteral("la chiave impostata in TRADUTTORE_LIBRETRANSLATE_KEY non è "
                                      "valida: una chiave contiene solo lettere, cifre, \"_\" e "
                                      "\"-\"."));
    return std::nullopt;
}

QUrl libretranslate_endpoint(const QUrl &server, const QString &operation)
{
    QUrl url = server;
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + operation);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QStringList libretranslate_codes(const QString &catalogue_code)
{
    // Catalogue code -> the server's, where they differ. Chinese is "zh"/"zt"
    // on older servers and "zh-Hans"/"zh-Hant" on newer ones.
    static const QHash<QString, QStringList> differing = {
        {"zh-cn", {"zh", "zh-Hans"}},
        {"zh-tw", {"zt", "zh-Hant"}},
        {"iw", {"he"}},
        {"jw", {"jv"}},
        {"no", {"nb", "no"}},
        {"tl", {"tl", "fil"}},
        {"pt", {"pt", "pt-BR"}},
    };
    return differing.value(catalogue_code, {catalogue_code});
}

Result<LibreLanguages, TranslationKind> parse_libretranslate_languages(const QByteArray &body)
{
    QJsonParseError parse_error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !doc.isArray())
        return unexpected(QStringLiteral("elenco delle lingue non leggibile"));
    LibreLanguages languages;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject entry = value.toObject();
        const QString code = entry.value(u"code").toString();
        if (code.isEmpty())
            continue;
        QStringList targets;
        for (const QJsonValue &target : entry.value(u"targets").toArray()) {
            if (target.isString())
                targets.append(target.toString());
        }
        languages.targets.insert(code, targets);
    }
    if (languages.targets.isEmpty())
        return unexpected(QStringLiteral("nessuna lingua nell'elenco"));
    return languages;
}

QString served_code(const LibreLanguages &languages, const QString &catalogue_code)
{
    for (const QString &code : libretranslate_codes(catalogue_code)) {
        if (languages.targets.contains(code))
            return code;
    }
    return {};
}

QByteArray build_libretranslate_body(const QString &text, const QString &source,
                                     const QString &target, const QByteArray &key)
{
    QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("q"), text},
        {QStringLiteral("source"), source},
        {QStringLiteral("target"), target},
        {QStringLiteral("format"), QStringLiteral("text")},
    };
    if (!key.isEmpty())
        fields.append({QStringLiteral("api_key"), QString::fromLatin1(key)});
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

TranslationResult parse_libretranslate_answer(const QByteArray &body, const QString &sent_text,
                                              QString *detected)
{
    QJsonParseError parse_error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !doc.isObject())
        return unexpected(QStringLiteral("JSON non leggibile"));
    const QJsonValue translated = doc.object().value(u"translatedText");
    if (!translated.isString())
        return unexpected(QStringLiteral("testo tradotto mancante"));
    if (translated.toString().isEmpty() && !sent_text.trimmed().isEmpty())
        return unexpected(QStringLiteral("nessun testo tradotto"));
    if (detected)
        *detected =
            doc.object().value(u"detectedLanguage").toObject().value(u"language").toString();
    return translated.toString();
}

Failure<TranslationFailure> describe_libretranslate_failure(int status, const QByteArray &body,
                                                            bool has_key)
{
    const QString quoted = server_text(body);
    QString text;
    TranslationFailure kind = TranslationFailure::Refused;
    switch (status) {
    case 403:
        kind = TranslationFailure::Key;
        text = has_key ? QStringLiteral("il server LibreTranslate non accetta la chiave impostata "
                                        "in TRADUTTORE_LIBRETRANSLATE_KEY (HTTP 403): controllala "
                                        "con chi gestisce il server.")
                       : QStringLiteral("il server LibreTranslate chiede una chiave (HTTP 403): "
                                        "impostala in TRADUTTORE_LIBRETRANSLATE_KEY.");
        break;
    case 429:
        kind = TranslationFailure::Quota;
        text = QStringLiteral("il server LibreTranslate limita il numero di richieste (HTTP 429): "
                              "aspetta un minuto prima di tradurre ancora, oppure chiedi una "
                              "chiave a chi gestisce il server.");
        break;
    case 400:
        text = QStringLiteral("il server LibreTranslate ha rifiutato la richiesta (HTTP 400).");
        break;
    case 500:
        text = QStringLiteral("il server LibreTranslate ha avuto un errore interno (HTTP 500).");
        break;
    default:
        text = QStringLiteral("il server LibreTranslate ha risposto con l'errore HTTP ") +
               QString::number(status) + u'.';
        break;
    }
    if (!quoted.isEmpty())
        text += QStringLiteral(" Risposta del server: ") + quoted_service_words(quoted);
    return Failure(kind, text);
}
