#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

// Pictures of text drawn here, for the picture-reading tests and benchmarks.
struct TextPicture {
    QStringList lines;
    QString family = QStringLiteral("DejaVu Sans");
    int pixel_size = 20;
    QColor ink = Qt::black;
    QColor paper = Qt::white;
    int width = 0; // 0: as wide as the longest line needs
    int margin = 12;
    bool bold = false;
};

// The lines drawn one below the other on paper.
QImage render_text_picture(const TextPicture &picture);

// The picture turned clockwise by degrees (a multiple of 90).
QImage turned(const QImage &picture, int degrees);

// The picture with a share of its pixels (0 to 1) set to random grey, from a fixed seed.
QImage with_noise(const QImage &picture, double share, quint32 seed = 29);

// Levenshtein distance over code points after runs of blanks and line ends
// are made one blank, divided by the expected length: the character error rate.
double character_error_rate(const QString &expected, const QString &got);

// Three lines of Italian with accents, 189 characters.
QStringList italian_sample_lines();

// The three lines as one text, as the program gives them back (one paragraph).
QString joined(const QStringList &lines);

// A PNG that says it is width × height pixels, one bit each, holding only a
// few rows of pixel data: a few kilobytes that would decode to gigabytes.
QByteArray png_claiming_size(int width, int height);

// A GIF89a of first (any picture, made black and white) followed by
// more_frames frames of one white pixel each.
QByteArray gif_with_frames(const QImage &first, int more_frames);
