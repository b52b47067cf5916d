#pragma once

#include "platform/result.h"

#include <QByteArrayView>
#include <QString>

// What kind of failure left a text file unread or unwritten.
enum class FileFailure {
    NotFound,   // the file, or a folder on its path, is missing
    Unreadable, // it could not be read (the message says why)
    TooLarge,   // it is larger than the caller takes
    NotText,    // its content is not valid UTF-8
    NotSaved,   // it could not be written (the message is the whole text for the user)
};

template <typename T> using FileResult = Result<T, FileFailure>;

// Reads a whole file as strict UTF-8: a byte-order mark stays as U+FEFF and
// CR LF and lone CR become LF. A file larger than max_bytes is refused by its
// size, and never more than max_bytes + 1 bytes of it are read.
FileResult<QString> read_text_file(const QString &path, qint64 max_bytes);

// Writes text whole as UTF-8 without a byte-order mark, in the platform's text
// mode. Goes through a temporary file, so a failure leaves any former file as
// it was. The failure's text is the whole message for the user.
FileResult<void> write_text_file(const QString &name, const QString &text);

// Offset of the first byte that starts no valid UTF-8 sequence, or -1.
qsizetype first_invalid_utf8(QByteArrayView bytes);

// Decodes valid UTF-8, keeping a leading byte-order mark and unifying line ends.
QString decode_text(QByteArrayView bytes);

// The window's sentence for a file that could not be loaded.
QString load_failure_text(const Failure<FileFailure> &failure);
