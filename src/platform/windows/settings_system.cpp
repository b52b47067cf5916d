/*
 * Reads a size-limited regular file through Qt and moves chosen variables out of the process
 * environment. The file reader reports each outcome as a state, and the caller's predicate decides
 * which variables are taken.
 */
#include "platform/settings_system.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

BoundedFile read_file_bounded(const QString &path, qint64 max_bytes)
{
    BoundedFile read;
    const QFileInfo info(path);
    if (!info.exists()) {
        read.state = BoundedFile::State::Missing;
        return read;
    }
    if (!info.isFile()) {
        read.state = BoundedFile::State::NotRegular;
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.state = BoundedFile::State::Unreadable;
        return read;
    }
    if (file.size() > max_bytes) {
        read.state = BoundedFile::State::TooLarge;
        return read;
    }
    // One byte past the limit is asked for, so a file that grew after the size check is still
    // noticed: with a limit of 65536, getting 65537 bytes means too large.
    read.content = file.read(max_bytes + 1);
    if (file.error() != QFileDevice::NoError)
        read.state = BoundedFile::State::Unreadable;
    else if (read.content.size() > max_bytes)
        read.state = BoundedFile::State::TooLarge;
    else
        read.state = BoundedFile::State::Read;
    // Drops what a failed or oversized read left, as content belongs to Read alone.
    if (read.state != BoundedFile::State::Read)
        read.content.clear();
    return read;
}

bool readable_by_others(const QString &)
{
    // The folder's access list decides, and "chmod" means nothing here.
    return false;
}

QHash<QByteArray, QByteArray>
take_environment(const std::function<bool(QStringView name, QByteArrayView value)> &wanted)
{
    QHash<QByteArray, QByteArray> values;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The names come from a snapshot, so unsetting variables does not disturb the loop.
    for (const QString &name : environment.keys()) {
        const QByteArray latin = name.toLatin1();
        const QByteArray value = qgetenv(latin.constData());
        if (!wanted(name, value))
            continue;
        values.insert(latin, value);
        qunsetenv(latin.constData());
    }
    return values;
}
