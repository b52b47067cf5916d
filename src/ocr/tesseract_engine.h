#pragma once

#include "ocr_engine.h"
#include "recognised_text.h"

struct TesseractLibrary;
namespace tesseract {
class TessBaseAPI;
}

// Tesseract over the language data in one folder: page segmentation found
// by itself, the page first turned upright where the folder holds
// osd.traineddata (a photo taken turned by 90° still reads), its
// light-on-dark regions turned dark on light, its small text scaled up.
class TesseractEngine final : public OcrEngine {
public:
    explicit TesseractEngine(QString data_dir);
    ~TesseractEngine() override;
    TesseractEngine(const TesseractEngine &) = delete;
    TesseractEngine &operator=(const TesseractEngine &) = delete;

    OcrReady prepare(const QString &language_code, const QString &language_name) override;
    OcrResult recognize(const QImage &picture, const OcrMonitor &monitor) override;

private:
    void release();
    QImage upright(const QImage &grey);
    // Gives Tesseract the page framed in white, scaled up where its text is
    // small.
    void set_page(const QImage &picture);
    QList<QRect> layout_lines();
    // The lines of the page just read, in Tesseract's order.
    QList<RecognisedLine> recognised_lines();

    QString m_data_dir;
    const TesseractLibrary *m_library = nullptr;
    tesseract::TessBaseAPI *m_api = nullptr;
    tesseract::TessBaseAPI *m_orientation = nullptr; // over osd.traineddata, where present
};

// What a user does to have a language's data where data_dir is read from:
// the package to install on Linux, the languages brought along elsewhere.
QString missing_language_advice(const QString &tesseract_name);
