/*
 * Gives the path of the settings file on Linux, below the XDG configuration directory, and the
 * help text that tells the user where to find it.
 */
#include "platform/settings.h"

#include <QDir>

QString config_file_path()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG says a relative XDG_CONFIG_HOME is to be ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/traduttore/traduttore.conf");
}

QString config_file_help()
{
    return QStringLiteral("$XDG_CONFIG_HOME/traduttore/traduttore.conf\n"
                          "(~/.config/traduttore/traduttore.conf)");
}
