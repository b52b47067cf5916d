#pragma once

#include "network_failure.h"
#include "result.h"

#include <QByteArray>
#include <QUrl>

// Whether a and b are one origin: scheme, host (any case) and port, the
// scheme's default port filled in.
bool same_origin(const QUrl &a, const QUrl &b);

// Where a redirect's Location header leads from the request at current, or
// why it is not followed (a Redirect failure). A relative Location is resolved
// against current; the target must keep the origin of the first request.
Result<QUrl, NetworkFailure> redirect_target(const QUrl &origin, const QUrl &current,
                                             const QByteArray &location);
