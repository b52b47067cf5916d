#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

// Settings come from the environment or from the user's configuration file,
// which the program only ever reads. Which names exist is not known here:
// each layer declares the settings it reads. The file has one NAME=value per line, blank lines and
// lines starting with ";" or "#" ignored, blanks around name and value dropped, a value may be
// wrapped in double quotes.

// Adds names to those the user's file may hold; declaring one again changes
// nothing. The program declares every layer's names before the first lookup.
void declare_settings(const QStringList &names);
QStringList declared_settings();

// $XDG_CONFIG_HOME/traduttore/traduttore.conf, with ~/.config when unset;
// on Windows traduttore.conf beside the program when one is there (a portable
// copy), else %APPDATA%\traduttore\traduttore.conf.
QString config_file_path();

// Where that file is, as the help names it (src/platform/<os>/config_location.cpp).
QString config_file_help();

// A configuration file larger than this is refused whole.
inline constexpr qint64 kConfigFileMaxBytes = 64 * 1024;

struct ConfigFile {
    QHash<QString, QByteArray> values;
    // One complete Italian sentence each. They name the file and, for a line,
    // its number: never a line's content, which may hold a key.
    QStringList problems;
};

// Reads path without ever blocking on it (a pipe or a device is refused) and
// without reading more than kConfigFileMaxBytes + 1 bytes. A missing file
// gives nothing. A bad line is a problem and the other lines still count; a
// name not in known_names is a problem and is left out. Reading changes
// nothing in the file.
ConfigFile read_config_file(const QString &path, const QStringList &known_names);

// The lines of a configuration file read from path, as read_config_file()
// takes them; path only names the file in the problems.
ConfigFile parse_config_text(QByteArrayView content, const QString &path,
                             const QStringList &known_names);

// The problems of the user's configuration file, as read once per process by
// service_setting(): the texts to show the user. Safe from any thread.
QStringList config_file_problems();

// From now on the user's configuration file, when first read here, is read
// without printing its problems: another copy of this layer in the process
// (the program's, beside its window module's) has printed them already.
void keep_config_file_problems_quiet();

// Takes every setting whose name starts with "TRADUTTORE_" and ends with
// "_KEY", and every such "_URL" holding a login ("@"), out of the process
// environment, keeping its value for service_setting() and setting_from(): no
// child process (the speech service the speech library starts, for one) then
// inherits one, and on Linux the strings are wiped where they were. Once a
// key is held (from here or from the file) the process leaves no core file
// (keep_out_of_core_dumps()). Called at start, before anything is spawned.
void take_keys_from_environment();

// The environment variable `name` (or its value taken at start) when it is
// set and not empty, else the key `name` of `file`, else an empty value.
QByteArray setting_from(const char *name, const ConfigFile &file);

// setting_from() over the user's configuration file, read once per process
// with the names declared by then (its problems are printed then). Safe from
// any thread.
QByteArray service_setting(const char *name);

// Whether key has the form of a service key: only letters, digits, "_" and
// "-", at least one of them. Anything else (a line break, a blank, a quote)
// must never reach a request header.
bool is_valid_key(QByteArrayView key);
