#include "google_translate_protocol.h"

#include "chunking.h"
#include "platform/google_api_error.h"
#include "platform/service_words.h"
#include "platform/settings.h"
#include "translation_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>

namespace {

QByteArray form_encode(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name);
        out += '=';
        out += QUrl::toPercentEncoding(value);
    }
    return out;
}

Failure<TranslationFailure> unexpected(const QString &what)
{
    return Failure(TranslationFailure::Parse,
                   QStringLiteral("il servizio ha dato una risposta non valida (") + what +
                       QStringLiteral(")."));
}

// The answer read as JSON, or why it cannot be.
Result<QJsonDocument, TranslationKind> json_answer(const QByteArray &body)
{
    QJsonParseError parse_error{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError)
        return unexpected(QStringLiteral("JSON non leggibile"));
    return doc;
}

// The same, for an answer that must be a list.
Result<QJsonArray, TranslationKind> json_list_answer(const QByteArray &body)
{
    const Result<QJsonDocument, TranslationKind> doc = json_answer(body);
    if (!doc)
        return doc.failure();
    if (!doc->isArray())
        return unexpected(QStringLiteral("attesa una lista JSON"));
    return doc->array();
}

bool is_blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

void note_detected(QString *detected, const QJsonValue &language)
{
    if (detected)
        *detected = language.isString() ? language.toString() : QString();
}

TranslationResult parse_web(const QByteArray &body, const QString &sent_text, QString *detected)
{
    const Result<QJsonArray, TranslationKind> list = json_list_answer(body);
    if (!list)
        return list.failure();
    const QJsonValue segments = list->at(0);
    // A chunk of blanks only comes back with null here: nothing to translate.
    if (!segments.isNull() && !segments.isUndefined() && !segments.isArray())
        return unexpected(QStringLiteral("segmenti mancanti"));
    QString text;
    for (const QJsonValue &segment : segments.toArray()) {
        const QJsonValue piece = segment.toArray().at(0);
        if (piece.isString())
            text += piece.toString();
    }
    if (text.isEmpty() && !is_blank(sent_text))
        return unexpected(QStringLiteral("nessun testo tradotto"));
    note_detected(detected, list->at(2));
    return text;
}

TranslationResult parse_cloud(const QByteArray &body, const QString &sent_text, QString *detected)
{
    const Result<QJsonDocument, TranslationKind> doc = json_answer(body);
    if (!doc)
        return doc.failure();
    const QJsonObject first =
        doc->object().value(u"data").toObject().value(u"translations").toArray().at(0).toObject();
    const QJsonValue translated = first.value(u"translatedText");
    if (!translated.isString())
        return unexpected(QStringLiteral("testo tradotto mancante"));
    if (translated.toString().isEmpty() && !is_blank(sent_text))
        return unexpected(QStringLiteral("nessun testo tradotto"));
    note_detected(detected, first.value(u"detectedSourceLanguage"));
    return decode_html_entities(translated.toString());
}

bool looks_like_block_page(const QByteArray &body)
{
    const QByteArray trimmed = body.trimmed();
    return trimmed.startsWith('<') || body.contains("unusual traffic");
}

QJsonObject error_object(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object().value(u"error").toObject();
}

QString http_text(int status)
{
    return QStringLiteral("(HTTP ") + QString::number(status) + u')';
}

} // namespace

QStringList default_web_clients()
{
    // Answering non-browser programs today, the long-standing "gtx" last.
    return {QStringLiteral("dict-chrome-ex"), QStringLiteral("at"), QStringLiteral("gtx")};
}

QStringList parse_web_clients(const QString &list)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    QStringList clients;
    for (const QString &item : list.split(u',')) {
        const QString id = item.trimmed();
        if (allowed.match(id).hasMatch() && !clients.contains(id))
            clients.append(id);
    }
    return clients;
}

TranslateSettings TranslateSettings::from_environment()
{
    declare_translation_settings();
    TranslateSettings settings;
    settings.key = service_setting(kTranslateKeySetting).trimmed();
    settings.protocol = settings.key.isEmpty() ? TranslateProtocol::Web : TranslateProtocol::Cloud;
    const QStringList clients =
        parse_web_clients(QString::fromUtf8(service_setting(kTranslateClientSetting)));
    if (!clients.isEmpty())
        settings.web_clients = clients;
    const QString override_url = QString::fromUtf8(service_setting(kTranslateUrlSetting));
    if (!override_url.isEmpty())
        settings.url = QUrl(override_url);
    else if (settings.protocol == TranslateProtocol::Cloud)
        settings.url = QUrl(QString::fromLatin1(kCloudTranslateUrl));
    return settings;
}

std::optional<Failure<TranslationFailure>> TranslateSettings::problem() const
{
    if (protocol == TranslateProtocol::Cloud && !is_valid_key(key))
        return Failure(TranslationFailure::Key,
                       QStringLiteral("la chiave impostata in TRADUTTORE_TRANSLATE_KEY non è "
                                      "valida: una chiave contiene solo lettere, cifre, \"_\" e "
                                      "\"-\"."));
    return std::nullopt;
}

QString service_language_code(const QString &catalogue_code)
{
    // Both services are case-sensitive for the Chinese variants.
    if (catalogue_code == u"zh-cn")
        return QStringLiteral("zh-CN");
    if (catalogue_code == u"zh-tw")
        return QStringLiteral("zh-TW");
    return catalogue_code;
}

QList<QUrl> default_web_endpoints()
{
    return {QUrl(QString::fromLatin1(kWebTranslateUrl)),
            QUrl(QString::fromLatin1(kWebTranslateSiteUrl))};
}

QList<WebRoute> web_routes(const TranslateSettings &settings)
{
    if (!settings.url.isEmpty() && settings.url.path().endsWith(u"/translate_a/t"))
        return {{settings.url, QString::fromLatin1(kWebTranslateTClient), WebApi::T}};
    const QStringList clients =
        settings.web_clients.isEmpty() ? default_web_clients() : settings.web_clients;
    QList<QUrl> endpoints = settings.web_endpoints;
    if (!settings.url.isEmpty())
        endpoints = {settings.url};
    else if (endpoints.isEmpty())
        endpoints = default_web_endpoints();
    QList<WebRoute> routes;
    for (const QUrl &endpoint : endpoints) {
        for (qsizetype i = 0; i + 1 < clients.size(); ++i)
            routes.append({endpoint, clients.at(i)});
    }
    for (const QUrl &endpoint : endpoints)
        routes.append({endpoint, clients.last()});
    if (settings.url.isEmpty() && !settings.web_t_endpoint.isEmpty())
        routes.append(
            {settings.web_t_endpoint, QString::fromLatin1(kWebTranslateTClient), WebApi::T});
    return routes;
}

TranslateRequest build_translate_request(const TranslateSettings &settings, const QString &text,
                                         const QString &from, const QString &to,
                                         const WebRoute &route)
{
    TranslateRequest request;
    const QString source = service_language_code(from);
    const QString target = service_language_code(to);
    if (settings.protocol != TranslateProtocol::Web) {
        request.url = settings.url;
        QList<std::pair<QString, QString>> fields = {{QStringLiteral("q"), text}};
        // Without a source, Cloud finds the text's language itself.
        if (from != QLatin1StringView(kDetectSourceLanguage))
            fields.append({QStringLiteral("source"), source});
        fields.append({QStringLiteral("target"), target});
        fields.append({QStringLiteral("format"), QStringLiteral("text")});
        request.body = form_encode(fields);
        return request;
    }

    const WebRoute chosen = route.endpoint.isEmpty() ? web_routes(settings).first() : route;
    request.url = chosen.endpoint;
    QUrlQuery query(request.url);
    query.addQueryItem(QStringLiteral("client"), chosen.client);
    query.addQueryItem(QStringLiteral("sl"), source);
    query.addQueryItem(QStringLiteral("tl"), target);
    if (chosen.api == WebApi::Single) {
        query.addQueryItem(QStringLiteral("dt"), QStringLiteral("t"));
        query.addQueryItem(QStringLiteral("ie"), QStringLiteral("UTF-8"));
        query.addQueryItem(QStringLiteral("oe"), QStringLiteral("UTF-8"));
    }
    request.url.setQuery(query);
    request.body = form_encode({{QStringLiteral("q"), text}});

    // The text fully percent-encoded, so "&", "=" and "+" stay its own.
    const QByteArray get_url = request.url.toEncoded() + '&' + request.body;
    if (get_url.size() <= kMaxGetUrlBytes || chosen.api == WebApi::T) {
        request.url = QUrl::fromEncoded(get_url, QUrl::StrictMode);
        request.post = false;
        request.body.clear();
    }
    return request;
}

namespace {

void add_get_pieces(QStringList &pieces, const TranslateSettings &settings, const QString &text,
                    const QString &from, const QString &to, const WebRoute &route)
{
    const qsizetype bytes =
        build_translate_request(settings, text, from, to, route).url.toEncoded().size();
    const qsizetype points = text.toUcs4().size();
    if (bytes <= kMaxGetUrlBytes || points <= 1) {
        pieces.append(text);
        return;
    }
    // As many code points as fit at this text's bytes per code point; a piece
    // still too long (denser than the average) is cut again.
    const qsizetype base =
        build_translate_request(settings, QString(), from, to, route).url.toEncoded().size();
    const double room = double(kMaxGetUrlBytes - base) / double(bytes - base);
    const int limit = int(std::clamp<qsizetype>(qsizetype(double(points) * room), 1, points - 1));
    for (const QString &piece : split_into_chunks(text, limit))
        add_get_pieces(pieces, settings, piece, from, to, route);
}

} // namespace

QStringList web_get_pieces(const TranslateSettings &settings, const QString &text,
                           const QString &from, const QString &to, const WebRoute &route)
{
    QStringList pieces;
    add_get_pieces(pieces, settings, text, from, to, route);
    return pieces;
}

TranslationResult parse_translate_answer(TranslateProtocol protocol, const QByteArray &body,
                                         const QString &sent_text, QString *detected)
{
    return protocol == TranslateProtocol::Web ? parse_web(body, sent_text, detected)
                                              : parse_cloud(body, sent_text, detected);
}

TranslationResult parse_web_t_answer(const QByteArray &body, const QString &sent_text,
                                     QString *detected)
{
    const Result<QJsonArray, TranslationKind> list = json_list_answer(body);
    if (!list)
        return list.failure();
    QString text;
    QJsonValue language;
    bool language_seen = false;
    for (const QJsonValue &entry : *list) {
        if (entry.isString()) {
            text += entry.toString();
            continue;
        }
        const QJsonArray pair = entry.toArray();
        if (!entry.isArray() || !pair.at(0).isString())
            return unexpected(QStringLiteral("voce senza testo tradotto"));
        text += pair.at(0).toString();
        if (!language_seen)
            language = pair.at(1);
        language_seen = true;
    }
    if (text.isEmpty() && !is_blank(sent_text))
        return unexpected(QStringLiteral("nessun testo tradotto"));
    note_detected(detected, language);
    return text;
}

bool is_block_answer(int status, const QByteArray &body)
{
    // A JSON error is the service's own answer, whatever its message mentions.
    return status == 429 || ((status == 403 || status == 503) && error_object(body).isEmpty() &&
                             looks_like_block_page(body));
}

Failure<TranslationFailure> describe_http_failure(TranslateProtocol protocol, int status,
                                                  const QByteArray &body)
{
    const QJsonObject error = error_object(body);
    const QString message = error.value(u"message").toString();
    if (protocol == TranslateProtocol::Cloud) {
        // The user's own key is in use: what to do with it, never "set a key".
        const GoogleApiError api_error = read_google_api_error(status, body);
        const QString advice =
            google_key_advice(api_error, status, QStringLiteral("TRADUTTORE_TRANSLATE_KEY"),
                              QStringLiteral("Cloud Translation API"));
        if (!advice.isNull())
            return Failure(api_error.problem == GoogleKeyProblem::Quota ? TranslationFailure::Quota
                                                                        : TranslationFailure::Key,
                           advice);
    }
    if (is_block_answer(status, body)) {
        // Waiting a little does not lift such a block, and asking again makes it last.
        if (protocol == TranslateProtocol::Web)
            return Failure(TranslationFailure::Blocked,
                           QStringLiteral("il servizio gratuito di Google Traduttore ha rifiutato "
                                          "per ora le richieste da questo computer ") +
                               http_text(status) +
                               QStringLiteral(". Lo evita una chiave di Google Cloud Translation "
                                              "impostata in TRADUTTORE_TRANSLATE_KEY, oppure il "
                                              "motore LibreTranslate "
                                              "(TRADUTTORE_TRANSLATE_ENGINE=libretranslate)."));
        return Failure(TranslationFailure::Blocked,
                       QStringLiteral("il servizio rifiuta per ora le richieste da questo "
                                      "indirizzo ") +
                           http_text(status) + QStringLiteral(". Riprova più tardi."));
    }
    if (!message.isEmpty()) {
        const QString reason = error.value(u"status").toString();
        return Failure(TranslationFailure::Refused,
                       QStringLiteral("il servizio ha rifiutato la richiesta (HTTP ") +
                           QString::number(status) +
                           (reason.isEmpty() ? QString() : u' ' + reason) + QStringLiteral("): ") +
                           quoted_service_words(message));
    }
    return Failure(TranslationFailure::Refused,
                   QStringLiteral("il servizio ha risposto con l'errore HTTP ") +
                       QString::number(status) + u'.');
}

QString decode_html_entities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    static const QRegularExpression entity(
        QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|amp|lt|gt|quot|apos);"));
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            const uint cp = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (ok && cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
                const char32_t c = cp;
                out += QString::fromUcs4(&c, 1);
            } else {
                out += m.captured(0);
            }
        } else if (name == u"amp") {
            out += u'&';
        } else if (name == u"lt") {
            out += u'<';
        } else if (name == u"gt") {
            out += u'>';
        } else if (name == u"quot") {
            out += u'"';
        } else {
            out += u'\'';
        }
        last = m.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return out;
}
