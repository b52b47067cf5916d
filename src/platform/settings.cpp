#include "settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <cstdio>

namespace {

constexpr const char *kKnownNames[] = {
    "TRADUTTORE_TRANSLATE_KEY", "TRADUTTORE_TRANSLATE_URL", "TRADUTTORE_TRANSLATE_CLIENT",
    "TRADUTTORE_SPEECH_KEY",    "TRADUTTORE_SPEECH_URL",
};

bool is_known(const QString &name)
{
    for (const char *known : kKnownNames) {
        if (name == QLatin1StringView(known))
            return true;
    }
    return false;
}

const ConfigFile &user_config_file()
{
    static const ConfigFile file = [] {
        ConfigFile read = read_config_file(config_file_path());
        for (const QString &problem : read.problems)
            std::fprintf(stderr, "traduttore: %s\n", problem.toLocal8Bit().constData());
        return read;
    }();
    return file;
}

} // namespace

QString config_file_path()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG says a relative XDG_CONFIG_HOME is to be ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/traduttore/traduttore.conf");
}

ConfigFile read_config_file(const QString &path)
{
    ConfigFile file;
    if (!QFile::exists(path))
        return file;
    if (!QFile(path).open(QIODevice::ReadOnly)) {
        file.problems << QStringLiteral("il file %1 non si può leggere e viene ignorato").arg(path);
        return file;
    }
    const QSettings settings(path, QSettings::IniFormat);
    // The file is parsed on the first access; only then is its status known.
    const QStringList names = settings.allKeys();
    if (settings.status() != QSettings::NoError) {
        file.problems << QStringLiteral("il file %1 non è un file INI valido (righe NOME=valore, "
                                        "commenti con \";\") e viene ignorato")
                             .arg(path);
        return file;
    }
    for (const QString &name : names) {
        if (!is_known(name)) {
            file.problems << QStringLiteral("il file %1 contiene l'impostazione sconosciuta "
                                            "\"%2\", che viene ignorata")
                                 .arg(path, name);
            continue;
        }
        const QVariant value = settings.value(name);
        // An unquoted comma list (TRADUTTORE_TRANSLATE_CLIENT) reads as a list.
        const QString text = value.typeId() == QMetaType::QStringList
                                 ? value.toStringList().join(u',')
                                 : value.toString();
        file.values.insert(name, text.toUtf8());
    }
    const bool holds_key = !file.values.value("TRADUTTORE_TRANSLATE_KEY").isEmpty() ||
                           !file.values.value("TRADUTTORE_SPEECH_KEY").isEmpty();
    const auto readable_by_others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (holds_key && (QFile::permissions(path) & readable_by_others)) {
        file.problems << QStringLiteral("attenzione: il file %1 contiene una chiave ed è leggibile "
                                        "da altri utenti; rendilo privato con: chmod 600 %1")
                             .arg(path);
    }
    return file;
}

QByteArray setting_from(const char *name, const ConfigFile &file)
{
    const QByteArray from_environment = qgetenv(name);
    if (!from_environment.isEmpty())
        return from_environment;
    return file.values.value(QString::fromLatin1(name));
}

QByteArray service_setting(const char *name)
{
    return setting_from(name, user_config_file());
}
