#include "settings.h"

#include "core_dumps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcessEnvironment>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;
#endif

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
    if (is_key_name(name))
        return true;
    return name.startsWith(u"TRADUTTORE_") && name.endsWith(u"_URL") && value.contains('@');
}

#ifdef Q_OS_UNIX
// Overwrites a secret where it lies, so that no copy is left to find.
void wipe(char *bytes, size_t size)
{
    volatile char *out = bytes;
    while (size-- > 0)
        *out++ = 0;
}
#endif

struct TakenKeys {
    QMutex mutex;
    QHash<QByteArray, QByteArray> values;
};

TakenKeys &taken_keys()
{
    static TakenKeys keys;
    return keys;
}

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
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            read.missing = true;
        else
            read.problem = unreadable;
        return read;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        read.problem = S_ISDIR(info.st_mode) || !S_ISREG(info.st_mode) ? not_regular : unreadable;
    } else if (info.st_size > kConfigFileMaxBytes) {
        read.problem = too_large;
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                read.problem = unreadable;
                break;
            }
            if (n == 0)
                break;
            read.content.append(buffer, n);
            // It may have grown since fstat.
            if (read.content.size() > kConfigFileMaxBytes) {
                read.problem = too_large;
                break;
            }
        }
    }
    ::close(fd);
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        read.missing = true;
        return read;
    }
    if (!info.isFile()) {
        read.problem = not_regular;
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.problem = unreadable;
        return read;
    }
    if (file.size() > kConfigFileMaxBytes) {
        read.problem = too_large;
        return read;
    }
    read.content = file.read(kConfigFileMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        read.problem = unreadable;
    else if (read.content.size() > kConfigFileMaxBytes)
        read.problem = too_large;
#endif
    if (!read.problem.isNull())
        read.content.clear();
    return read;
}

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
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return LineError::NoEquals;
    const QByteArrayView n = line.first(equals).trimmed();
    QByteArrayView v = line.sliced(equals + 1).trimmed();
    if (!is_name(n))
        return LineError::BadName;
    if (v.startsWith('"')) {
        if (v.size() < 2 || !v.endsWith('"') || v.sliced(1, v.size() - 2).contains('"'))
            return LineError::OpenQuote;
        v = v.sliced(1, v.size() - 2);
    } else if (v.contains('"')) {
        return LineError::OpenQuote;
    }
    name = n.toByteArray();
    value = v.toByteArray();
    return LineError::None;
}

const ConfigFile &user_config_file()
{
    static const ConfigFile file = [] {
        ConfigFile read = read_config_file(config_file_path(), declared_settings());
        for (const QString &problem : read.problems)
            std::fprintf(stderr, "traduttore: %s\n", problem.toLocal8Bit().constData());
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

QString config_file_path()
{
#ifdef Q_OS_WIN
    // %APPDATA%: the user's roaming application data, inside the profile.
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/AppData/Roaming");
#else
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG says a relative XDG_CONFIG_HOME is to be ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
#endif
    return base + QStringLiteral("/traduttore/traduttore.conf");
}

ConfigFile parse_config_text(QByteArrayView content, const QString &path, const QStringList &known)
{
    ConfigFile file;
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);

    const QString named = file_text(path);
    int number = 0;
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
        file.values.insert(key, value);
    }

    return file;
}

ConfigFile read_config_file(const QString &path, const QStringList &known)
{
    ConfigFile file;
    Bytes read = read_bounded(path);
    if (read.missing)
        return file;
    if (!read.problem.isNull()) {
        file.problems << read.problem;
        return file;
    }
    file = parse_config_text(read.content, path, known);
#ifdef Q_OS_UNIX
    // Mode bits say who else may read the file; on Windows its folder's
    // access list does, and "chmod" means nothing there.
    const bool holds_key =
        std::any_of(file.values.keyBegin(), file.values.keyEnd(), [&](const QString &name) {
            return is_key_name(name) && !file.values.value(name).isEmpty();
        });
    const auto readable_by_others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (holds_key && (QFile::permissions(path) & readable_by_others)) {
        file.problems << QStringLiteral("Attenzione: il file di configurazione %1 contiene una "
                                        "chiave ed è leggibile da altri utenti; rendilo privato "
                                        "con: chmod 600 %1")
                             .arg(path);
    }
#endif
    return file;
}

QStringList config_file_problems()
{
    return user_config_file().problems;
}

void take_keys_from_environment()
{
    TakenKeys &keys = taken_keys();
    QMutexLocker lock(&keys.mutex);
    bool holds_secret = false;
#ifdef Q_OS_UNIX
    // The strings themselves are wiped: unsetenv() only drops the pointer, and
    // the first environment strings are what /proc/PID/environ shows.
    std::vector<char *> taken;
    for (char **entry = environ; *entry; ++entry) {
        const char *equals = std::strchr(*entry, '=');
        if (!equals)
            continue;
        const QByteArray name(*entry, equals - *entry);
        const QByteArrayView value(equals + 1);
        if (!is_secret(QString::fromLatin1(name), value))
            continue;
        // getenv() gives the first of two with one name.
        if (std::none_of(taken.cbegin(), taken.cend(), [&](const char *earlier) {
                return std::strncmp(earlier, *entry, size_t(name.size()) + 1) == 0;
            }))
            keys.values.insert(name, value.toByteArray());
        holds_secret = holds_secret || !value.isEmpty();
        taken.push_back(*entry);
    }
    for (char *entry : taken) {
        char *equals = std::strchr(entry, '=');
        unsetenv(QByteArray(entry, equals - entry).constData());
        wipe(equals + 1, std::strlen(equals + 1));
    }
#else
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        const QByteArray latin = name.toLatin1();
        const QByteArray value = qgetenv(latin.constData());
        if (!is_secret(name, value))
            continue;
        keys.values.insert(latin, value);
        holds_secret = holds_secret || !value.isEmpty();
        qunsetenv(latin.constData());
    }
#endif
    if (holds_secret)
        keep_out_of_core_dumps();
}

QByteArray setting_from(const char *name, const ConfigFile &file)
{
    const QByteArray from_environment = taken_key(name).value_or(qgetenv(name));
    if (!from_environment.isEmpty())
        return from_environment;
    return file.values.value(QString::fromLatin1(name));
}

QByteArray service_setting(const char *name)
{
    return setting_from(name, user_config_file());
}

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
