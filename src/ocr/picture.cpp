#include "picture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <cmath>

namespace {

// The size within kMaxRecognisedPixels with size's proportions.
QSize fitted(QSize size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels <= kMaxRecognisedPixels)
        return size;
    const double scale = std::sqrt(double(kMaxRecognisedPixels) / double(pixels));
    return QSize(qMax(1, int(size.width() * scale)), qMax(1, int(size.height() * scale)));
}

QString count_text(qint64 n)
{
    return QLocale(QLocale::Italian).toString(n);
}

// A JPEG cut short still decodes, its missing part painted grey: it is
// complete when its end-of-image marker closes it (only trailing bytes may
// follow; the marker cannot occur inside the coded data).
bool jpeg_is_complete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kTail = 4096;
    if (file.size() > kTail && !file.seek(file.size() - kTail))
        return false;
    return file.read(kTail).contains(QByteArrayView("\xff\xd9", 2));
}

} // namespace

bool has_picture_suffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const char *known : kPictureSuffixes) {
        if (suffix.compare(QLatin1StringView(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Result<QImage, OcrFailure> read_picture(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Failure(OcrFailure::NotFound, QStringLiteral("File non trovato."));
    if (!info.isFile())
        return Failure(OcrFailure::NotPicture, QStringLiteral("non è un file."));

    QImageReader reader(path);
    reader.setAllocationLimit(kPictureAllocationLimitMiB);
    // The format is told by the content, not by the name: a .png that holds
    // a JPEG still reads, one that holds no picture is refused as such.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 pixels = qint64(size.width()) * size.height();
        if (pixels > kMaxRecognisedPixels) {
            // libjpeg decodes straight at a fraction of the size; the other
            // formats decode whole first, which must fit the limit.
            if (reader.format() == "jpeg") {
                reader.setScaledSize(fitted(size));
            } else if (pixels * 4 > qint64(kPictureAllocationLimitMiB) * 1024 * 1024) {
                return Failure(OcrFailure::TooLarge,
                               QStringLiteral("l'immagine misura %1 × %2 punti, troppo grande "
                                              "per essere letta (al massimo %3 milioni di punti).")
                                   .arg(count_text(size.width()), count_text(size.height()))
                                   .arg(kPictureAllocationLimitMiB / 4));
            }
        }
    }
    if (reader.format() == "jpeg" && !jpeg_is_complete(path))
        return Failure(OcrFailure::NotPicture,
                       QStringLiteral("l'immagine è incompleta: il file è stato troncato."));
    QImage picture;
    if (!reader.read(&picture)) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            return Failure(OcrFailure::NotPicture,
                           QStringLiteral("il file non contiene un'immagine in un formato "
                                          "conosciuto (PNG, JPEG, BMP, GIF, TIFF o WebP)."));
        if (reader.error() == QImageReader::FileNotFoundError)
            return Failure(OcrFailure::NotFound, QStringLiteral("File non trovato."));
        return Failure(OcrFailure::NotPicture,
                       QStringLiteral("l'immagine è danneggiata o troppo grande per essere "
                                      "letta."));
    }
    return prepare_picture(picture);
}

QImage prepare_picture(const QImage &picture)
{
    if (picture.isNull())
        return picture;
    QImage flat = picture;
    if (flat.hasAlphaChannel()) {
        // Transparent pixels count as paper, not as black ink.
        QImage white(flat.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        QPainter painter(&white);
        painter.drawImage(0, 0, flat);
        painter.end();
        flat = white;
    }
    const QSize size = fitted(flat.size());
    if (size != flat.size())
        flat = flat.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return flat.convertToFormat(QImage::Format_Grayscale8);
}
