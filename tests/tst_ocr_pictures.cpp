// Pictures as the picture-reading job decodes them: within Qt's allocation
// limit, scaled to what Tesseract needs, bad files refused in Italian.
#include "ocr/picture.h"
#include "support/ocr_pictures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Encodes in memory, so a test can cut the bytes or give them a misleading name before write()
// stores them. A quality of -1 leaves the choice to the format's default.
QByteArray encoded(const QImage &picture, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(picture);
    return bytes;
}

QImage text_picture()
{
    TextPicture p;
    p.lines = italian_sample_lines();
    return render_text_picture(p);
}

} // namespace

// Most tests here follow one path: a picture is encoded to bytes, write() puts them in the folder
// init() made, and read_picture() is judged on what it returns for that path. Transparency and
// file names are tested without a file.
class TestOcrPictures : public QObject {
    Q_OBJECT

private slots:
    void init();
    void refuses_bad_files_data();
    void refuses_bad_files();
    void reads_a_picture_whatever_its_name();
    void reads_the_first_frame_of_an_animation();
    void scales_large_pictures_down_data();
    void scales_large_pictures_down();
    void transparency_counts_as_paper();
    void knows_picture_names();

private:
    // Returns an empty path when the file cannot be opened or is written short. An empty array
    // passes, as 0 bytes written equals its size, which the "empty .jpg" row needs. The file is
    // closed on return, so its content is complete before anyone reads it.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // A pointer so that init() can replace it: assigning a new folder deletes the old one with its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and each data row, so no file from an earlier row
// can be picked up.
void TestOcrPictures::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestOcrPictures::refuses_bad_files_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<OcrFailure>("kind");
    QTest::addColumn<QString>("message");

    // Claims 900 million points against the 32 million allowed. The refusal has to come from the
    // size in the header, before memory is set aside for the pixels.
    const QByteArray huge = png_claiming_size(30000, 30000);
    QTest::newRow("30000 x 30000 PNG of a few kilobytes")
        << "enorme.png" << huge << OcrFailure::TooLarge
        << QStringLiteral("l'immagine misura 30.000 × 30.000 punti, troppo grande per essere "
                          "letta (al massimo 32 milioni di punti).");
    // The first third keeps the start of the file, so it is still known as a JPEG and the message
    // can say it was cut, not that the format is unknown.
    QByteArray jpeg = encoded(text_picture(), "jpeg", 90);
    jpeg.truncate(jpeg.size() / 3);
    QTest::newRow("truncated JPEG")
        << "tagliata.jpg" << jpeg << OcrFailure::NotPicture
        << QStringLiteral("l'immagine è incompleta: il file è stato troncato.");
    QTest::newRow("text named .png")
        << "finta.png" << QByteArray("Questo non è un'immagine.\n") << OcrFailure::NotPicture
        << QStringLiteral("il file non contiene un'immagine in un formato conosciuto (PNG, "
                          "JPEG, BMP, GIF, TIFF o WebP).");
    QTest::newRow("empty .jpg") << "vuota.jpg" << QByteArray() << OcrFailure::NotPicture
                                << QStringLiteral("il file non contiene un'immagine in un formato "
                                                  "conosciuto (PNG, JPEG, BMP, GIF, TIFF o WebP).");
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 60 bytes keep the size intact
    // and lose the image data.
    QTest::newRow("PNG cut after its header")
        << "troncata.png" << encoded(text_picture(), "png").left(60) << OcrFailure::NotPicture
        << QStringLiteral("l'immagine è danneggiata o troppo grande per essere letta.");
}

void TestOcrPictures::refuses_bad_files()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(OcrFailure, kind);
    QFETCH(QString, message);
    // Keeps the bad files small, so a refusal as TooLarge concerns the picture's dimensions and
    // not the file's length.
    QVERIFY2(bytes.size() < 200 * 1024, qPrintable(QString::number(bytes.size())));
    const QString path = write(name, bytes);
    QVERIFY(!path.isEmpty());
    QElapsedTimer timer;
    timer.start();
    const Result<QImage, OcrFailure> read = read_picture(path);
    QVERIFY(!read);
    QCOMPARE(read.kind(), kind);
    QCOMPARE(read.message(), message);
    // Refusing must be quick too: a reader that first tried to decode the huge picture could give
    // the right message far too late.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TestOcrPictures::reads_a_picture_whatever_its_name()
{
    // A JPEG named .png: the content decides.
    const QString path = write(QStringLiteral("foto.png"), encoded(text_picture(), "jpeg", 90));
    const Result<QImage, OcrFailure> read = read_picture(path);
    QVERIFY2(read.ok(), qPrintable(read.message()));
    // text_picture() draws the same picture again, so its size serves as the expected one. It is
    // small enough not to be scaled.
    QCOMPARE(read->size(), text_picture().size());
    QCOMPARE(read->format(), QImage::Format_Grayscale8);

    // A missing file has its own kind, NotFound, so it is not reported as a damaged picture.
    const Result<QImage, OcrFailure> missing = read_picture(m_dir->filePath("manca.png"));
    QVERIFY(!missing);
    QCOMPARE(missing.kind(), OcrFailure::NotFound);
    QCOMPARE(missing.message(), QStringLiteral("File non trovato."));
}

void TestOcrPictures::reads_the_first_frame_of_an_animation()
{
    const QImage first = text_picture();
    const QByteArray gif = gif_with_frames(first, 10000);
    // Ten thousand frames in under 1 MiB: a small file can still mean a lot of decoding.
    QVERIFY2(gif.size() < 1024 * 1024, qPrintable(QString::number(gif.size())));
    const QString path = write(QStringLiteral("animata.gif"), gif);
    QElapsedTimer timer;
    timer.start();
    const Result<QImage, OcrFailure> read = read_picture(path);
    QVERIFY2(read.ok(), qPrintable(read.message()));
    QCOMPARE(read->size(), first.size());
    // The first frame's text, not the last frame's single white pixel.
    QVERIFY(read->pixelColor(first.width() / 2, first.height() / 2).isValid());
    // Counts pixels darker than mid-grey, each comparison adding 0 or 1. A white frame would give
    // 0, while the sample's letters give well over 500.
    int dark = 0;
    for (int y = 0; y < read->height(); ++y)
        for (int x = 0; x < read->width(); ++x)
            dark += qGray(read->pixel(x, y)) < 128;
    QVERIFY(dark > 500);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TestOcrPictures::scales_large_pictures_down_data()
{
    QTest::addColumn<QByteArray>("format");
    // Qt decodes the PNG whole, then scales it; libjpeg decodes it smaller.
    QTest::newRow("PNG, decoded whole") << QByteArray("png");
    QTest::newRow("JPEG, decoded smaller") << QByteArray("jpeg");
}

void TestOcrPictures::scales_large_pictures_down()
{
    QFETCH(QByteArray, format);
    // 25 megapixels, over the 20 that are read.
    QImage big(6250, 4000, QImage::Format_Grayscale8);
    big.fill(255);
    const QString path =
        write(QStringLiteral("grande.") + QString::fromLatin1(format), encoded(big, format));
    const Result<QImage, OcrFailure> read = read_picture(path);
    QVERIFY2(read.ok(), qPrintable(read.message()));
    // 6250 × 4000 is 25 million points. At a limit of 20 million the sides shrink by about 0.894,
    // to roughly 5590 × 3577. The second bound, nine tenths of the limit, catches a picture made
    // smaller than it needs to be.
    QVERIFY(qint64(read->width()) * read->height() <= kMaxRecognisedPixels);
    QVERIFY(qint64(read->width()) * read->height() > kMaxRecognisedPixels * 9 / 10);
    // The original ratio is 1.5625; the tolerance leaves room for sides rounded to whole pixels.
    QVERIFY(qAbs(double(read->width()) / read->height() - 6250.0 / 4000.0) < 0.01);
}

void TestOcrPictures::transparency_counts_as_paper()
{
    QImage clear(100, 40, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha. Just dropping the alpha would turn the page black,
    // so the picture has to be laid over white first.
    clear.fill(Qt::transparent);
    const QImage prepared = prepare_picture(clear);
    QCOMPARE(prepared.format(), QImage::Format_Grayscale8);
    QCOMPARE(qGray(prepared.pixel(50, 20)), 255);
}

void TestOcrPictures::knows_picture_names()
{
    // Capitals and a leading folder make no difference.
    for (const char *name : {"a.png", "b.JPG", "c.jpeg", "d.bmp", "e.gif", "f.tif", "g.TIFF",
                             "h.webp", "/cartella/foto.Png"})
        QVERIFY2(has_picture_suffix(QString::fromLatin1(name)), name);
    // The last suffix counts, so "c.png.txt" is no picture, and "png" without a dot has no suffix
    // at all.
    for (const char *name : {"a.txt", "b.pdf", "png", "c.png.txt", "senza"})
        QVERIFY2(!has_picture_suffix(QString::fromLatin1(name)), name);
}

QTEST_MAIN(TestOcrPictures)
#include "tst_ocr_pictures.moc"
