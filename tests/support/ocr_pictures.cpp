/*
 * Draws lines of text as pictures, spoils or turns them, scores a reading against the expected
 * text, and builds small PNG and GIF files byte by byte. The file builders append to one growing
 * byte array through the helpers in the unnamed namespace, so the order of the calls is the order
 * of the bytes in the file. Nothing is kept between calls, and the noise comes from a seed, so
 * equal arguments give equal noise.
 */
#include "ocr_pictures.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>
#include <algorithm>
#include <vector>

// Needs a QGuiApplication, since fonts and text drawing depend on it.
QImage render_text_picture(const TextPicture &p)
{
    QFont font(p.family);
    font.setPixelSize(p.pixel_size);
    font.setBold(p.bold);
    const QFontMetrics metrics(font);
    // A positive width is taken as it is, margins included, and a longer line is then cut at the
    // edge. Otherwise the widest line decides and a margin is added on both sides.
    int width = p.width;
    if (width <= 0) {
        for (const QString &line : p.lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        width += 2 * p.margin;
    }
    const int line_height = metrics.lineSpacing() * 3 / 2;
    const int height = 2 * p.margin + line_height * int(p.lines.size());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(p.paper);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(p.ink);
    // drawText takes the baseline, not the top of the letters, so the ascent is added to keep the
    // first line below the margin.
    int y = p.margin + metrics.ascent();
    for (const QString &line : p.lines) {
        painter.drawText(p.margin, y, line);
        y += line_height;
    }
    painter.end();
    return image;
}

QImage turned(const QImage &picture, int degrees)
{
    return picture.transformed(QTransform().rotate(degrees));
}

QImage with_noise(const QImage &picture, double share, quint32 seed)
{
    // RGB32 lets setPixel take a colour; in an indexed format it would take a table index.
    QImage noisy = picture.convertToFormat(QImage::Format_RGB32);
    QRandomGenerator random(seed);
    // This counts draws, not distinct pixels: a share of 0.1 on 200 × 50 gives 1000 draws, and
    // some may hit the same pixel again.
    const qint64 count = qint64(share * noisy.width() * noisy.height());
    for (qint64 i = 0; i < count; ++i) {
        const int x = int(random.bounded(noisy.width()));
        const int y = int(random.bounded(noisy.height()));
        const int grey = int(random.bounded(256));
        noisy.setPixel(x, y, qRgb(grey, grey, grey));
    }
    return noisy;
}

double character_error_rate(const QString &expected, const QString &got)
{
    // Code points rather than UTF-16 units, so a character beyond the basic plane counts once.
    // Accents are not normalised: a letter with a separate combining accent differs from the
    // single accented one.
    const QList<uint> a = expected.simplified().toUcs4();
    const QList<uint> b = got.simplified().toUcs4();
    // Nothing expected would mean dividing by zero below, so any text at all counts as wholly
    // wrong.
    if (a.isEmpty())
        return b.isEmpty() ? 0.0 : 1.0;
    // One row of the distance table is enough: row[j] is the distance from the first i expected
    // characters to the first j read ones. With i at 0 that is j insertions.
    std::vector<qsizetype> row(size_t(b.size() + 1));
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[size_t(j)];
            // The cheapest of a missing character, an extra one, or a match or substitution. "già"
            // read as "gia" costs one substitution, a rate of 1/3.
            row[size_t(j)] = std::min(
                {above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    // May exceed 1 when the reading is longer: "a" read as "bcd" gives 3.
    return double(row[size_t(b.size())]) / double(a.size());
}

QStringList italian_sample_lines()
{
    return {QStringLiteral("Perché il caffè è già pronto, Niccolò andò via così in fretta?"),
            QStringLiteral("La città sarà più tranquilla lunedì: è un'opportunità unica."),
            QStringLiteral("Più virtù e libertà per tutti, però la verità è là, né qui né lì.")};
}

QString joined(const QStringList &lines)
{
    return lines.join(u' ');
}

namespace {

// The CRC-32 that PNG chunks carry, one bit at a time. The subtraction makes a mask of all ones
// when the lowest bit is set and zero otherwise, so the polynomial is applied without a branch.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void append_be32(QByteArray &out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xff));
}

void append_chunk(QByteArray &png, const char *type, const QByteArray &data)
{
    // The length counts the data alone, while the checksum covers the type as well.
    append_be32(png, quint32(data.size()));
    QByteArray body(type, 4);
    body += data;
    png += body;
    append_be32(png, crc32(body));
}

// GIF stores sizes low byte first, so 300 becomes 2c 01; only the lowest 16 bits are kept.
void append_le16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// LZW data of 2-colour pixels with 3-bit codes: a clear code before every
// two pixels keeps the code table from growing, so no compression is needed.
QByteArray gif_pixels(const QList<int> &pixels)
{
    quint32 accumulator = 0;
    int bits = 0;
    QByteArray data;
    // Packs codes from the lowest bit up. The single pixel 1 gives the codes 4, 1, 5, which make
    // 332, written as 4c 01.
    const auto put = [&](int code) {
        accumulator |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(accumulator & 0xff));
            accumulator >>= 8;
            bits -= 8;
        }
    };
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0)
            put(4); // clear
        put(pixels[i]);
    }
    put(5); // end of information
    if (bits > 0)
        data.append(char(accumulator & 0xff));
    QByteArray blocks;
    blocks.append(char(2)); // minimum code size
    // A block's length is a single byte, hence at most 255 bytes each; the empty block after the
    // loop ends the data.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        blocks.append(char(block.size()));
        blocks += block;
    }
    blocks.append(char(0));
    return blocks;
}

void append_frame(QByteArray &gif, int width, int height, const QList<int> &pixels)
{
    // The length is given because the bytes hold zeros, at which a plain C string would end.
    gif += QByteArray("\x21\xf9\x04\x00\x01\x00\x00\x00", 8); // graphic control, 10 ms
    gif.append(char(0x2c));
    append_le16(gif, 0);
    append_le16(gif, 0);
    append_le16(gif, width);
    append_le16(gif, height);
    gif.append(char(0));
    gif += gif_pixels(pixels);
}

} // namespace

QByteArray png_claiming_size(int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    append_be32(header, quint32(width));
    // The height goes nowhere but here: 64 rows of data follow whatever it says. The width also
    // sets the length of those rows.
    append_be32(header, quint32(height));
    header +=
        QByteArray("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, no filter, no interlace
    append_chunk(png, "IHDR", header);
    // Some white rows, compressed; qCompress puts 4 bytes of length first.
    const QByteArray rows(64 * (1 + (width + 7) / 8), char(0xff));
    append_chunk(png, "IDAT", qCompress(rows, 9).mid(4));
    append_chunk(png, "IEND", QByteArray());
    return png;
}

QByteArray gif_with_frames(const QImage &first, int more_frames)
{
    const QImage grey = first.convertToFormat(QImage::Format_Grayscale8);
    QByteArray gif("GIF89a", 6);
    append_le16(gif, grey.width());
    append_le16(gif, grey.height());
    gif += QByteArray("\x80\x00\x00", 3); // a global table of 2 colours
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    QList<int> pixels;
    pixels.reserve(qsizetype(grey.width()) * grey.height());
    for (int y = 0; y < grey.height(); ++y) {
        // Fetched row by row, as QImage may pad the end of each row.
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            pixels.append(line[x] < 128 ? 0 : 1);
    }
    append_frame(gif, grey.width(), grey.height(), pixels);
    for (int i = 0; i < more_frames; ++i)
        append_frame(gif, 1, 1, {1});
    gif.append(char(0x3b));
    return gif;
}
