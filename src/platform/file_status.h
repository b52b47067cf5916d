#pragma once

#include <QString>

// What the system says of a path, asked of it directly: Qt's failures do not
// always leave errno as the failing call set it (looking up the translation of
// their own message may change it on the way out).
struct FileStatus {
    enum class Kind { Regular, Folder, Other };
    int error = 0; // why it could not be looked at, as errno numbers it; 0 when it could
    Kind kind = Kind::Other;
};

// Looks at path without opening it (opening a pipe would block).
FileStatus file_status(const QString &path);

// Why the file at path cannot be opened for reading, as errno numbers it, or 0
// when it can (or where the system gives no such number).
int reading_error(const QString &path);
