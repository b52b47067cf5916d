#pragma once

#include "ocr_engine.h"

#include <QImage>
#include <QString>

// Pictures larger than this are scaled down before they are read: more
// pixels no longer help Tesseract (a 300-dpi A4 page has 8.7 million).
inline constexpr qint64 kMaxRecognisedPixels = 20'000'000;

// The most memory one decoded picture may take, in MiB (Qt's allocation
// limit): a picture that would need more and cannot be decoded at a smaller
// size is refused before its pixels are read.
inline constexpr int kPictureAllocationLimitMiB = 128;

// The name endings of the pictures the program reads, in lower case.
inline constexpr const char *kPictureSuffixes[] = {"png", "jpg", "jpeg", "bmp",
                                                   "gif", "tif", "tiff", "webp"};

// Whether path ends in one of kPictureSuffixes, in any case.
bool has_picture_suffix(const QString &path);

// Decodes the picture in path (the first frame of an animation), bounded by
// kPictureAllocationLimitMiB, and readies it with prepare_picture().
Result<QImage, OcrFailure> read_picture(const QString &path);

// A picture as Tesseract is given it: grey, transparency laid over white,
// at most kMaxRecognisedPixels.
QImage prepare_picture(const QImage &picture);
