#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Tesseract's name for the language of a catalogue code ("it" -> "ita",
// "zh-cn" -> "chi_sim"), or nullopt where Tesseract has no data for it.
std::optional<QString> tesseract_language(const QString &catalogue_code);

// Every catalogue code that has a Tesseract language, in the order of the table.
QStringList ocr_language_codes();

// The Debian package that brings a Tesseract language's data
// ("chi_sim" -> "tesseract-ocr-chi-sim").
QString tesseract_language_package(const QString &tesseract_name);
