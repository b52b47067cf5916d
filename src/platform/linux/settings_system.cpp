/*
 * Reads a regular file up to a byte limit, tells whether others may read a path, and moves chosen
 * variables out of the environment. The file reader reports a failure as a state with empty
 * content. Taking variables hands over copies and wipes the original values in place, so it must
 * run while no other thread uses the environment.
 */
#include "platform/settings_system.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Overwrites a secret where it lies, so that no copy is left to find.
void wipe(char *bytes, size_t size)
{
    // Volatile, so that the compiler may not drop writes that nothing reads afterwards.
    volatile char *out = bytes;
    while (size-- > 0)
        *out++ = 0;
}

} // namespace

BoundedFile read_file_bounded(const QString &path, qint64 max_bytes)
{
    BoundedFile read;
    // Without O_NONBLOCK, opening a pipe that has no writer would block before fstat() can turn it
    // down.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        read.state = errno == ENOENT || errno == ENOTDIR ? BoundedFile::State::Missing
                                                         : BoundedFile::State::Unreadable;
        return read;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        read.state = BoundedFile::State::Unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        read.state = BoundedFile::State::NotRegular;
    } else if (info.st_size > max_bytes) {
        read.state = BoundedFile::State::TooLarge;
    } else {
        read.state = BoundedFile::State::Read;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                read.state = BoundedFile::State::Unreadable;
                break;
            }
            if (n == 0)
                break;
            read.content.append(buffer, n);
            // It may have grown since fstat.
            if (read.content.size() > max_bytes) {
                read.state = BoundedFile::State::TooLarge;
                break;
            }
        }
    }
    ::close(fd);
    // What was read before a failure or past the limit is not handed out.
    if (read.state != BoundedFile::State::Read)
        read.content.clear();
    return read;
}

bool readable_by_others(const QString &path)
{
    return (QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) != 0;
}

QHash<QByteArray, QByteArray>
take_environment(const std::function<bool(QStringView name, QByteArrayView value)> &wanted)
{
    QHash<QByteArray, QByteArray> values;
    // The strings themselves are wiped: unsetenv() only drops the pointer, and
    // the first environment strings are what /proc/PID/environ shows.
    std::vector<char *> taken;
    for (char **entry = environ; *entry; ++entry) {
        const char *equals = std::strchr(*entry, '=');
        if (!equals)
            continue;
        const QByteArray name(*entry, equals - *entry);
        const QByteArrayView value(equals + 1);
        if (!wanted(QString::fromLatin1(name), value))
            continue;
        // Of a name that occurs twice the first value counts, as with getenv(). The compared
        // length takes in the '=', so A=1 does not match an earlier AB=2. Later ones are still
        // taken, to be wiped.
        if (std::none_of(taken.cbegin(), taken.cend(), [&](const char *earlier) {
                return std::strncmp(earlier, *entry, size_t(name.size()) + 1) == 0;
            }))
            values.insert(name, value.toByteArray());
        taken.push_back(*entry);
    }
    // A second loop, because unsetenv() shifts the entries of environ that the first one walks.
    for (char *entry : taken) {
        char *equals = std::strchr(entry, '=');
        unsetenv(QByteArray(entry, equals - entry).constData());
        wipe(equals + 1, std::strlen(equals + 1));
    }
    return values;
}
