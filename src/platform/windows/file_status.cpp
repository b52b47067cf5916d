#include "platform/file_status.h"

#include <QFileInfo>
#include <cerrno>

// Windows numbers its failures otherwise; Qt's own reading of them serves.
FileStatus file_status(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileStatus{ENOENT, FileStatus::Kind::Other};
    if (info.isDir())
        return FileStatus{0, FileStatus::Kind::Folder};
    return FileStatus{0, info.isFile() ? FileStatus::Kind::Regular : FileStatus::Kind::Other};
}

int reading_error(const QString &)
{
    return 0;
}
