#include "ocr_pictures.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>
#include <algorithm>
#include <vector>

QImage render_text_picture(const TextPicture &p)
{
    QFont font(p.family);
    font.setPixelSize(p.pixel_size);
    font.setBold(p.bold);
    const QFontMetrics metrics(font);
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
    QImage noisy = picture.convertToFormat(QImage::Format_RGB32);
    QRandomGenerator random(seed);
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
    const QList<uint> a = expected.simplified().toUcs4();
    const QList<uint> b = got.simplified().toUcs4();
    if (a.isEmpty())
        return b.isEmpty() ? 0.0 : 1.0;
    std::vector<qsizetype> row(size_t(b.size() + 1));
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[size_t(j)];
            row[size_t(j)] = std::min(
                {above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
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
