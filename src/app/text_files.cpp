#include "text_files.h"

#include "platform/file_status.h"
#include "text_limits.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>

namespace {

// The system's reason, when errno names one we can say in Italian.
QString errno_text(int error_number)
{
    switch (error_number) {
    case ENOENT:
        return QStringLiteral("il file o la cartella non esiste");
    case ENOTDIR:
        return QStringLiteral("un elemento del percorso non è una cartella");
    case EISDIR:
        return QStringLiteral("il percorso indica una cartella, non un file");
    case EACCES:
    case EPERM:
        return QStringLiteral("accesso negato");
    case ENOSPC:
        return QStringLiteral("spazio su disco esaurito");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("quota disco superata");
#endif
    case EFBIG:
        return QStringLiteral("il file supera la dimensione massima consentita");
    case EROFS:
        return QStringLiteral("il disco è di sola lettura");
    case EIO:
        return QStringLiteral("errore di input/output del dispositivo");
    case ENAMETOOLONG:
        return QStringLiteral("nome del file troppo lungo");
    case EINVAL:
        return QStringLiteral("nome del file non valido");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("troppi file aperti");
    default:
        return {};
    }
}

QString file_error_text(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("accesso negato");
    case QFileDevice::ResourceError:
        return QStringLiteral("risorse di sistema esaurite");
    case QFileDevice::ReadError:
        return QStringLiteral("errore di lettura");
    case QFileDevice::WriteError:
        return QStringLiteral("errore di scrittura");
    case QFileDevice::OpenError:
        return QStringLiteral("impossibile aprire il file");
    default:
        return QStringLiteral("errore sconosciuto");
    }
}

// Qt reports some failures (a folder, a write-protected file) without errno;
// then the file's own state tells the cause.
QString cause(int error_number, const QFileDevice &file, bool writing)
{
    if (QString text = errno_text(error_number); !text.isEmpty())
        return text;
    const QFileInfo info(file.fileName());
    if (info.isDir())
        return errno_text(EISDIR);
    if (writing && info.exists() && !info.isWritable())
        return errno_text(EACCES);
    return file_error_text(file.error());
}

Failure<FileFailure> failed(QString message)
{
    return Failure(FileFailure::Unreadable, std::move(message));
}

QString invalid_utf8_text(QByteArrayView bytes, qsizetype offset)
{
    const QString byte =
        QString::number(quint8(bytes[offset]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("il contenuto non è testo UTF-8 valido: sequenza non valida a %1 byte "
                          "dall'inizio del file (byte 0x%2)")
        .arg(offset)
        .arg(byte);
}

Failure<FileFailure> not_found()
{
    return Failure(FileFailure::NotFound, QStringLiteral("il file non esiste"));
}

// Only a missing file, or a missing folder on its path, is not found: one
// that may not be read or looked at is there.
bool is_missing(int error_number)
{
    return error_number == ENOENT || error_number == ENOTDIR;
}

// Checks what can be told before opening; opening a pipe would block.
FileResult<void> not_a_file(const QString &path)
{
    const FileStatus status = file_status(path);
    if (is_missing(status.error))
        return not_found();
    if (status.error != 0) {
        const QString text = errno_text(status.error);
        return failed(text.isEmpty() ? file_error_text(QFileDevice::OpenError) : text);
    }
    if (status.kind == FileStatus::Kind::Folder)
        return failed(errno_text(EISDIR));
    if (status.kind != FileStatus::Kind::Regular)
        return failed(QStringLiteral("non è un file normale"));
    return {};
}

Failure<FileFailure> open_failure(int error_number, const QFile &file)
{
    // The system's own answer: errno may have changed since QFile failed.
    if (const int error = reading_error(file.fileName()); error != 0)
        error_number = error;
    // Also when the file went away after it was chosen.
    const bool missing =
        is_missing(error_number) || (error_number == 0 && !QFileInfo::exists(file.fileName()));
    if (missing)
        return not_found();
    return failed(cause(error_number, file, false));
}

// Bytes in the sequence that lead starts, the smallest code point it may
// encode, and the bits the lead carries; 0 when lead starts none.
struct Lead {
    int length;
    char32_t minimum;
    char32_t bits;
};

Lead lead_of(unsigned char c)
{
    if ((c & 0xE0) == 0xC0)
        return {2, 0x80, char32_t(c & 0x1F)};
    if ((c & 0xF0) == 0xE0)
        return {3, 0x800, char32_t(c & 0x0F)};
    if ((c & 0xF8) == 0xF0)
        return {4, 0x10000, char32_t(c & 0x07)};
    return {0, 0, 0};
}

// Length of the valid sequence at i, or 0.
int sequence_at(const unsigned char *p, qsizetype size, qsizetype i)
{
    const Lead lead = lead_of(p[i]);
    if (lead.length == 0 || size - i < lead.length)
        return 0;
    char32_t code = lead.bits;
    for (int k = 1; k < lead.length; ++k) {
        if ((p[i + k] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i + k] & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < lead.minimum || code > 0x10FFFF || surrogate)
        return 0;
    return lead.length;
}

// CR LF and lone CR become LF. Works on the bytes: in UTF-8 these never occur
// inside a longer sequence, and one pass is much faster than replacing in the
// text on a large file.
QByteArray unify_line_ends(QByteArrayView bytes)
{
    QByteArray unified(bytes.size(), Qt::Uninitialized);
    char *out = unified.data();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\r') {
            *out++ = c;
            continue;
        }
        *out++ = '\n';
        if (i + 1 < size && bytes[i + 1] == '\n')
            ++i;
    }
    unified.truncate(out - unified.constData());
    return unified;
}

} // namespace

qsizetype first_invalid_utf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = sequence_at(p, size, i);
        if (length == 0)
            return i;
        i += length;
    }
    return -1;
}

QString decode_text(QByteArrayView bytes)
{
    // fromUtf8() would drop a leading byte-order mark; the text keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    if (!bytes.contains('\r'))
        return decoder.decode(bytes);
    return decoder.decode(unify_line_ends(bytes));
}

FileResult<QString> read_text_file(const QString &path, qint64 max_bytes)
{
    if (FileResult<void> checked = not_a_file(path); !checked)
        return checked.failure();
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return open_failure(errno, file);
    const auto too_large = [max_bytes] {
        return Failure(FileFailure::TooLarge,
                       QStringLiteral("il file è troppo grande (più di %1 byte)")
                           .arg(format_count(max_bytes)));
    };
    // The open file's own size, so a file swapped after the check counts.
    if (file.size() > max_bytes)
        return too_large();
    errno = 0;
    // One byte more than allowed tells a file that grew since.
    const QByteArray bytes = file.read(max_bytes + 1);
    if (file.error() != QFileDevice::NoError)
        return failed(cause(errno, file, false));
    file.close();
    if (bytes.size() > max_bytes)
        return too_large();
    if (const qsizetype bad = first_invalid_utf8(bytes); bad >= 0)
        return Failure(FileFailure::NotText, invalid_utf8_text(bytes, bad));
    return decode_text(bytes);
}

FileResult<void> write_text_file(const QString &name, const QString &text)
{
    const auto failure = [&name](int error_number, const QSaveFile &file) {
        // A file being created is missing only when its folder is.
        const QString reason = error_number == ENOENT
                                   ? QStringLiteral("la cartella di destinazione non esiste")
                                   : cause(error_number, file, true);
        return Failure(FileFailure::NotSaved,
                       QStringLiteral("Impossibile salvare il file %1: %2.").arg(name, reason));
    };
    QSaveFile file(name);
    errno = 0;
    // Unbuffered, so a write failure is seen where errno still names it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered))
        return failure(errno, file);
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    if (file.write(bytes) != bytes.size())
        return failure(errno, file);
    errno = 0;
    if (!file.commit())
        return failure(errno, file);
    return {};
}

QString load_failure_text(const Failure<FileFailure> &failure)
{
    if (failure.kind == FileFailure::NotFound)
        return QStringLiteral("File non trovato.");
    return QStringLiteral("Errore nella lettura del file: %1").arg(failure.message);
}
