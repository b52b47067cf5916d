// The redirect decision: whatever the Location header holds, a followed
// redirect never leaves the first request's origin (scheme, host, port) nor
// http and https; a refused one always says why.
#include "platform/redirect_policy.h"
#include "property.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QUrl origins[] = {
        QUrl(QStringLiteral("https://translate.googleapis.com/translate_a/single?client=gtx")),
        QUrl(QStringLiteral("http://127.0.0.1:8080/a/b")),
        QUrl(QStringLiteral("https://speech.googleapis.com:443/v1/speech:recognize")),
    };
    const QUrl &origin = origins[data[0] % 3];
    // The request a hop further on, on the same origin, as an earlier hop left it.
    const QUrl current =
        (data[0] & 0x80) ? origin.resolved(QUrl(QStringLiteral("/x/y/z?q=1"))) : origin;
    const QByteArray location = input_bytes(data + 1, size - 1);

    const Result<QUrl, NetworkFailure> target = redirect_target(origin, current, location);
    if (!target) {
        require(!target.message().isEmpty(), "a refused redirect says why");
        return 0;
    }
    const QUrl &url = target.value();
    require(url.scheme() == origin.scheme(), "the scheme is kept", url.toString());
    require(url.host().compare(origin.host(), Qt::CaseInsensitive) == 0, "the host is kept",
            url.toString());
    const int port = origin.scheme() == u"https" ? 443 : 80;
    require(url.port(port) == origin.port(port), "the port is kept", url.toString());
    require(same_origin(origin, url), "the origin is kept", url.toString());
    // What is sent goes to that same place again.
    const QUrl sent = QUrl::fromEncoded(url.toEncoded());
    require(same_origin(origin, sent), "the encoded target keeps the origin",
            QString::fromLatin1(url.toEncoded()));
    return 0;
}
