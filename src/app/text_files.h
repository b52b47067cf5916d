#pragma once

#include "platform/result.h"

#include <QByteArrayView>
#include <QString>

// Why a text file could not be read.
struct ReadFailure {
    bool not_found = false; // the file, or a folder on its path, is missing
    QString message;        // otherwise: the cause, in Italian
};

// Reads a whole file as strict UTF-8: a byte-order mark stays as U+FEFF and
// CR LF and lone CR become LF. A file larger than max_bytes is refused by its
// size, and never more than max_bytes + 1 bytes of it are read.
Result<QString, ReadFailure> read_text_file(const QString &path, qint64 max_bytes);

// Writes text whole as UTF-8 without a byte-order mark, in the platform's text
// mode. Goes through a temporary file, so a failure leaves any former file as
// it was. The failure's text is the whole message for the user.
Result<void> write_text_file(const QString &name, const QString &text);

// Offset of the first byte that starts no valid UTF-8 sequence, or -1.
qsizetype first_invalid_utf8(QByteArrayView bytes);

// Decodes valid UTF-8, keeping a leading byte-order mark and unifying line ends.
QString decode_text(QByteArrayView bytes);
