#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The service settings (TRADUTTORE_TRANSLATE_KEY, TRADUTTORE_SPEECH_URL, ...)
// come from the environment or from the user's configuration file, an INI
// file that the program only ever reads.

// $XDG_CONFIG_HOME/traduttore/traduttore.conf, with ~/.config when unset.
QString config_file_path();

struct ConfigFile {
    QHash<QString, QByteArray> values;
    // One Italian line each for standard error; they never hold a value.
    QStringList problems;
};

// A missing file gives nothing; a malformed one gives only a problem.
ConfigFile read_config_file(const QString &path);

// The environment variable `name` when it is set and not empty, else the
// key `name` of `file`, else an empty value.
QByteArray setting_from(const char *name, const ConfigFile &file);

// setting_from() over the user's configuration file, read once per process
// (its problems are printed then). Safe from any thread.
QByteArray service_setting(const char *name);
