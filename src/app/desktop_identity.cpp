#include "desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QStringList>
#include <algorithm>

QString application_id()
{
    return QStringLiteral(TRADUTTORE_APP_ID);
}

void apply_desktop_identity()
{
    const QString id = application_id();
    // "io.github.traduttore.Traduttore" -> domain "traduttore.github.io".
    QStringList domain = id.split(u'.');
    domain.removeLast();
    std::reverse(domain.begin(), domain.end());

    // The lower-case name keeps the binary's name as X11 window class and the
    // per-user folder "traduttore".
    QCoreApplication::setApplicationName(QStringLiteral("traduttore"));
    QCoreApplication::setOrganizationDomain(domain.join(u'.'));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRADUTTORE_VERSION));
    QGuiApplication::setDesktopFileName(id);
    // The installed theme icon when there is one, else the copy built into
    // the program (a run from the build folder).
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(id, QIcon(QStringLiteral(":/icons/%1.svg").arg(id))));
}
