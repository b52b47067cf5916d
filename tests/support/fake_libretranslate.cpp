/*
 * Plays a translation service over HTTP: the server member hands each request to answer(), which
 * builds the reply from the public settings a test has made. The checks run in a fixed order, and
 * the first that fails decides the error. Nothing is logged here: the counting and listing methods
 * read the requests kept by the server, while m_translations alone feeds the rate limit.
 */
#include "fake_libretranslate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

HttpResponse error(int status, const QString &text)
{
    return {status, QJsonDocument(QJsonObject{{"error", text}}).toJson(QJsonDocument::Compact)};
}

} // namespace

FakeLibreTranslate::FakeLibreTranslate()
    : server([this](const HttpRequest &request) { return answer(request); })
{
}

QList<HttpRequest> FakeLibreTranslate::translate_requests() const
{
    QList<HttpRequest> found;
    for (const HttpRequest &request : server.requests()) {
        // A prefix match, so a target such as "/translate?x=1" is listed too, though answer()
        // takes the exact path only.
        if (request.target.startsWith("/translate"))
            found.append(request);
    }
    return found;
}

int FakeLibreTranslate::language_requests() const
{
    int n = 0;
    for (const HttpRequest &request : server.requests())
        n += request.target.startsWith("/languages") ? 1 : 0;
    return n;
}

QString FakeLibreTranslate::field(const HttpRequest &request, const QString &name)
{
    // A missing field gives a null string in either encoding; answer() relies on that to report a
    // missing q.
    if (request.headers.value("content-type").startsWith("application/json"))
        return QJsonDocument::fromJson(request.body).object().value(name).toString();
    QByteArray form = request.body;
    // Form encoding writes a space as '+', which QUrlQuery leaves alone. A real plus arrives as
    // %2B and is decoded later, so "a+b%2Bc" reads as "a b+c".
    form.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(form)).queryItemValue(name, QUrl::FullyDecoded);
}

HttpResponse FakeLibreTranslate::answer(const HttpRequest &request)
{
    if (request.method == "GET" && request.target == "/languages") {
        if (languages_status != 200)
            return error(languages_status, QStringLiteral("Internal Server Error"));
        QJsonArray list;
        for (const QString &code : languages) {
            QJsonArray targets;
            for (const QString &other : languages) {
                if (other != code)
                    targets.append(other);
            }
            list.append(
                QJsonObject{{"code", code}, {"name", code.toUpper()}, {"targets", targets}});
        }
        return {200, QJsonDocument(list).toJson(QJsonDocument::Compact)};
    }
    if (request.method != "POST" || request.target != "/translate")
        return error(404, QStringLiteral("Not Found"));

    if (translate_answer)
        return *translate_answer;
    // With a limit of 2 the third request is refused; 0 refuses all and a negative limit none.
    // Refused requests are not counted, but one with a wrong key is, since the count goes up
    // before the key is checked.
    if (requests_per_minute >= 0 && m_translations >= requests_per_minute)
        return error(429, QStringLiteral("Slowdown: %1 per 1 minute").arg(requests_per_minute));
    ++m_translations;
    if (!required_key.isEmpty() && field(request, QStringLiteral("api_key")) != required_key)
        return error(403, QStringLiteral("Invalid API key"));
    const QString q = field(request, QStringLiteral("q"));
    const QString source = field(request, QStringLiteral("source"));
    const QString target = field(request, QStringLiteral("target"));
    if (q.isNull())
        return error(400, QStringLiteral("Invalid request: missing q parameter"));
    if (!languages.contains(source))
        return error(400, QStringLiteral("%1 is not supported").arg(source));
    if (!languages.contains(target))
        return error(400, QStringLiteral("%1 is not supported").arg(target));
    if (field(request, QStringLiteral("format")) != u"text")
        return error(400, QStringLiteral("%1 format is not supported")
                              .arg(field(request, QStringLiteral("format"))));
    HttpResponse ok{200, QJsonDocument(QJsonObject{{"translatedText", translation(q)}})
                             .toJson(QJsonDocument::Compact)};
    // Errors and translate_answer have returned by now, so hold delays successful translations
    // only.
    ok.held = hold;
    return ok;
}
