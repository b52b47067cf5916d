/*
 * Classifies a path by stat(), links followed, and separately finds whether it opens for reading;
 * both tell a failure by its errno.
 */
#include "platform/file_status.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileStatus file_status(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileStatus{errno, FileStatus::Kind::Other};
    if (S_ISDIR(info.st_mode))
        return FileStatus{0, FileStatus::Kind::Folder};
    return FileStatus{0,
                      S_ISREG(info.st_mode) ? FileStatus::Kind::Regular : FileStatus::Kind::Other};
}

// Only the opening is tried and no byte is read, so an error that only read() gives does not show.
int reading_error(const QString &path)
{
    // Without waiting, should the file have been swapped for a pipe.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}
