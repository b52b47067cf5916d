/*
 * Looks settings up by name in the process environment and in one configuration file, a non-empty
 * environment value winning. Secrets that take_keys_from_environment() collected sit in a locked
 * table, which setting_from() asks before the live environment. The user's file is read once, on
 * first need, through a size cap and a line parser that gathers Italian problem texts and goes on
 * with the next line. Names have to be declared, and problems silenced, before that first read,
 * since its result is kept for the life of the process.
 */
#include "settings.h"

#include "core_dumps.h"
#include "settings_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcessEnvironment>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

struct DeclaredNames {
    QMutex mutex;
    QStringList names;
};

DeclaredNames &declared_names()
{
    static DeclaredNames declared;
    return declared;
}

bool is_key_name(QStringView name)
{
    return name.startsWith(u"TRADUTTORE_") && name.endsWith(u"_KEY");
}

// A key, or a service's address that may carry a login ("user:password@").
bool is_secret(QStringView name, QByteArrayView value)
{
    // For a key the name alone decides, even with an empty value, so callers that care test for
    // emptiness themselves. For an address the value decides too: u:p@host under a name ending in
    // _URL is a secret, plain host is not.
    if (is_key_name(name))
        return true;
    return name.startsWith(u"TRADUTTORE_") && name.endsWith(u"_URL") && value.contains('@');
}

struct TakenKeys {
    QMutex mutex;
    QHash<QByteArray, QByteArray> values;
};

TakenKeys &taken_keys()
{
    static TakenKeys keys;
    return keys;
}

// A null optional means the name was never taken, which differs from a name taken with an empty
// value: only the former lets setting_from() use what qgetenv() gives.
std::optional<QByteArray> taken_key(const char *name)
{
    TakenKeys &keys = taken_keys();
    QMutexLocker lock(&keys.mutex);
    const auto it = keys.values.constFind(QByteArray(name));
    if (it == keys.values.cend())
        return std::nullopt;
    return *it;
}

QString file_text(const QString &path)
{
    return QStringLiteral("Il file di configurazione ") + QDir::toNativeSeparators(path);
}

struct Bytes {
    QByteArray content;
    QString problem; // null when content is the whole file
    bool missing = false;
};

// The whole file, unless it is not a regular file or is larger than the cap.
// A pipe or a device is opened without waiting and refused at once.
Bytes read_bounded(const QString &path)
{
    Bytes read;
    const QString named = file_text(path);
    const QString not_regular = named + QStringLiteral(" non è un file normale e viene ignorato.");
    const QString too_large = named + QStringLiteral(" supera ") +
                              QString::number(kConfigFileMaxBytes / 1024) +
                              QStringLiteral(" KiB e viene ignorato.");
    const QString unreadable = named + QStringLiteral(" non si può leggere e viene ignorato.");
    const BoundedFile bounded = read_file_bounded(path, kConfigFileMaxBytes);
    switch (bounded.state) {
    case BoundedFile::State::Read:
        read.content = bounded.content;
        break;
    case BoundedFile::State::Missing:
        read.missing = true;
        break;
    case BoundedFile::State::NotRegular:
        read.problem = not_regular;
        break;
    case BoundedFile::State::TooLarge:
        read.problem = too_large;
        break;
    case BoundedFile::State::Unreadable:
        read.problem = unreadable;
        break;
    }
    if (!read.problem.isNull())
        read.content.clear();
    return read;
}

// Accepts ASCII letters, digits and underscores, with no digit first: A1 passes, 1A does not.
// Being pure ASCII, an accepted name survives the later fromLatin1() unchanged.
bool is_name(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

enum class LineError { None, NoEquals, BadName, OpenQuote };

// One line's name and value; blank and comment lines give an empty name.
LineError parse_line(QByteArrayView raw, QByteArray &name, QByteArray &value)
{
    const QByteArrayView line = raw.trimmed();
    name.clear();
    value.clear();
    // A "[General]" header is what an INI writer puts first; it means nothing here.
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line == "[General]")
        return LineError::None;
    // The first equals sign splits the line, so a value may hold more of them: A=b=c gives the
    // name A and the value b=c.
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return LineError::NoEquals;
    const QByteArrayView n = line.first(equals).trimmed();
    QByteArrayView v = line.sliced(equals + 1).trimmed();
    if (!is_name(n))
        return LineError::BadName;
    if (v.startsWith('"')) {
        // The size test has to come first: a lone quote both starts and ends with a quote, and
        // slicing it would ask for a length of -1. A third quote inside the pair is refused as
        // well.
        if (v.size() < 2 || !v.endsWith('"') || v.sliced(1, v.size() - 2).contains('"'))
            return LineError::OpenQuote;
        // Trimming was done before the quotes come off, so blanks inside them are kept.
        v = v.sliced(1, v.size() - 2);
    } else if (v.contains('"')) {
        return LineError::OpenQuote;
    }
    // Both are filled only here, so a refused line leaves them empty.
    name = n.toByteArray();
    value = v.toByteArray();
    return LineError::None;
}

std::atomic<bool> g_problems_quiet{false};

const ConfigFile &user_config_file()
{
    // The language runs this initialiser once, and other threads calling meanwhile wait for it.
    // Nothing inside may call user_config_file() again, as re-entering the initialisation is
    // undefined.
    static const ConfigFile file = [] {
        ConfigFile read = read_config_file(config_file_path(), declared_settings());
        for (const QString &problem : read.problems) {
            if (!g_problems_quiet.load())
                std::fprintf(stderr, "traduttore: %s\n", problem.toLocal8Bit().constData());
        }
        for (auto it = read.values.cbegin(); it != read.values.cend(); ++it) {
            if (!it.value().isEmpty() && is_secret(it.key(), it.value()))
                keep_out_of_core_dumps();
        }
        return read;
    }();
    return file;
}

} // namespace

void declare_settings(const QStringList &names)
{
    DeclaredNames &declared = declared_names();
    QMutexLocker lock(&declared.mutex);
    for (const QString &name : names) {
        if (!declared.names.contains(name))
            declared.names.append(name);
    }
}

QStringList declared_settings()
{
    DeclaredNames &declared = declared_names();
    QMutexLocker lock(&declared.mutex);
    return declared.names;
}

ConfigFile parse_config_text(QByteArrayView content, const QString &path, const QStringList &known)
{
    ConfigFile file;
    // A UTF-8 byte order mark would otherwise become part of the first name and make is_name()
    // refuse it.
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);

    const QString named = file_text(path);
    int number = 0;
    // The bound includes the size itself, so text ending in a newline yields one last blank line,
    // which is harmless: for "A=1\n" start goes 0, 4, 5 and the loop ends. A carriage return
    // before the newline is trimmed off by parse_line().
    for (qsizetype start = 0; start <= content.size();) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        const QByteArrayView line = content.sliced(start, end - start);
        start = end + 1;
        ++number;
        QByteArray name, value;
        const LineError error = parse_line(line, name, value);
        const QString at = named + QStringLiteral(", riga ") + QString::number(number);
        switch (error) {
        case LineError::None:
            break;
        case LineError::NoEquals:
        case LineError::BadName:
            file.problems << at + QStringLiteral(": la riga non è nella forma NOME=valore e viene "
                                                 "ignorata.");
            // Inside the switch this continues the loop over lines, so one bad line does not cost
            // the others.
            continue;
        case LineError::OpenQuote:
            file.problems << at + QStringLiteral(": le virgolette del valore non sono chiuse; la "
                                                 "riga viene ignorata.");
            continue;
        }
        if (name.isEmpty())
            continue;
        const QString key = QString::fromLatin1(name);
        if (!known.contains(key)) {
            file.problems << at + QStringLiteral(": impostazione sconosciuta, ignorata.");
            continue;
        }
        // A name given twice keeps its last value, even when that one is empty.
        file.values.insert(key, value);
    }

    return file;
}

ConfigFile read_config_file(const QString &path, const QStringList &known)
{
    ConfigFile file;
    Bytes read = read_bounded(path);
    // A missing file is no problem to report: the result is simply empty.
    if (read.missing)
        return file;
    if (!read.problem.isNull()) {
        file.problems << read.problem;
        return file;
    }
    file = parse_config_text(read.content, path, known);
    // A key left blank, as in a template, does not count, and the file's permissions are looked at
    // only when a filled-in key was found.
    const bool holds_key =
        std::any_of(file.values.keyBegin(), file.values.keyEnd(), [&](const QString &name) {
            return is_key_name(name) && !file.values.value(name).isEmpty();
        });
    if (holds_key && readable_by_others(path)) {
        file.problems << QStringLiteral("Attenzione: il file di configurazione %1 contiene una "
                                        "chiave ed è leggibile da altri utenti; rendilo privato "
                                        "con: chmod 600 %1")
                             .arg(path);
    }
    return file;
}

void keep_config_file_problems_quiet()
{
    g_problems_quiet.store(true);
}

QStringList config_file_problems()
{
    return user_config_file().problems;
}

void take_keys_from_environment()
{
    TakenKeys &keys = taken_keys();
    QMutexLocker lock(&keys.mutex);
    // The assignment replaces the whole table, so it holds what the latest call took.
    keys.values = take_environment(
        [](QStringView name, QByteArrayView value) { return is_secret(name, value); });
    const bool holds_secret = std::any_of(keys.values.cbegin(), keys.values.cend(),
                                          [](const QByteArray &value) { return !value.isEmpty(); });
    if (holds_secret)
        keep_out_of_core_dumps();
}

QByteArray setting_from(const char *name, const ConfigFile &file)
{
    // An empty environment value counts as unset: with a name set to nothing there and to x in the
    // file, the result is x. A name found in neither gives an empty array.
    const QByteArray from_environment = taken_key(name).value_or(qgetenv(name));
    if (!from_environment.isEmpty())
        return from_environment;
    return file.values.value(QString::fromLatin1(name));
}

QByteArray service_setting(const char *name)
{
    return setting_from(name, user_config_file());
}

// Allows ASCII letters, digits, underscore and hyphen, and at least one of them: ab-1 passes,
// while an empty key or one with a space, a dot or an accented letter does not.
bool is_valid_key(QByteArrayView key)
{
    if (key.isEmpty())
        return false;
    for (const char c : key) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}
