/*
 * Decides whether a redirect may be followed: the Location is resolved against the current
 * request, and the result's origin is compared with that of the first request.
 */
#include "redirect_policy.h"

namespace {

int default_port(const QUrl &url)
{
    // Other schemes get -1, so a missing port there equals only another missing one.
    return url.scheme() == u"https" ? 443 : url.scheme() == u"http" ? 80 : -1;
}

} // namespace

bool same_origin(const QUrl &a, const QUrl &b)
{
    // An empty host fails even against itself, which rules out file: and data: targets. https
    // without a port equals https with 443.
    return !a.host().isEmpty() && a.scheme() == b.scheme() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(default_port(a)) == b.port(default_port(b));
}

Result<QUrl, NetworkFailure> redirect_target(const QUrl &origin, const QUrl &current,
                                             const QByteArray &location)
{
    const QUrl given = QUrl::fromEncoded(location.trimmed());
    if (location.trimmed().isEmpty() || !given.isValid())
        return Failure(NetworkFailure::Redirect,
                       QStringLiteral("il servizio ha rimandato la richiesta a un indirizzo non "
                                      "valido; la richiesta non è stata seguita."));
    // From a request path of /v1/a, a Location of b leads to /v1/b; an absolute URL stands as
    // given.
    const QUrl target = current.resolved(given);
    if (same_origin(origin, target) && (target.scheme() == u"http" || target.scheme() == u"https"))
        return target;
    // A target without a host (file:, data:) is named by its scheme.
    const QString where = target.host().isEmpty() ? target.scheme() + u':' : target.host();
    return Failure(NetworkFailure::Redirect,
                   QStringLiteral("il servizio ha rimandato la richiesta a un altro server (") +
                       where + QStringLiteral("); la richiesta non è stata seguita."));
}
