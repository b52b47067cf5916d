#include "platform/portable_settings.h"
#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>

QString config_file_path()
{
    // A portable copy's own file, beside the program, comes first.
    if (const QString beside = portable_config_path(); QFileInfo::exists(beside))
        return beside;
    // %APPDATA%: the user's roaming application data, inside the profile.
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/AppData/Roaming");
    return base + QStringLiteral("/traduttore/traduttore.conf");
}

QString config_file_help()
{
    return QStringLiteral("%APPDATA%\\traduttore\\traduttore.conf");
}
