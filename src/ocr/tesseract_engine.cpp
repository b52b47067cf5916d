#include "tesseract_engine.h"

#include "ocr_languages.h"
#include "page_polarity.h"
#include "picture.h"
#include "recognised_text.h"
#include "tesseract_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Shared with Tesseract's callbacks, which may come from threads of its own.
struct Recognition {
    const OcrMonitor *monitor = nullptr;
    QThread *job = nullptr;
    std::atomic<bool> interrupted{false};
    std::atomic<bool> timed_out{false};
    std::atomic<int> last_progress{0};
};

bool should_cancel(void *context, int /*words*/)
{
    auto *r = static_cast<Recognition *>(context);
    if (r->job->isInterruptionRequested())
        r->interrupted = true;
    else if (r->monitor->deadline.hasExpired())
        r->timed_out = true;
    return r->interrupted || r->timed_out;
}

bool report_progress(ETEXT_DESC *desc, int, int, int, int)
{
    auto *r = static_cast<Recognition *>(desc->cancel_this);
    const int percent = qBound(0, int(desc->progress), 100);
    // Once per step: the callback comes for every word.
    if (r->last_progress.exchange(percent) < percent && r->monitor->progress)
        r->monitor->progress(percent);
    return true;
}

// Below this Tesseract's guess of a page's orientation is no better than chance.
constexpr float kMinOrientationConfidence = 1.5f;

// Lines lower than this, from the top of a capital to the foot of a "p"
// (letters of 13 px and less), lose letters: Tesseract reads best at about
// twice that, where it is given them scaled up.
constexpr int kSmallLineHeight = 15;
constexpr double kWantedLineHeight = 28;
constexpr double kMaxTextScale = 3;
// Less helps too little for the time a larger page costs.
constexpr double kMinTextScale = 1.25;

// The height of most of the text: the median of the lines' heights, each
// counted by its width, so that specks found as lines do not weigh.
int typical_line_height(QList<QRect> lines)
{
    std::sort(lines.begin(), lines.end(),
              [](const QRect &a, const QRect &b) { return a.height() < b.height(); });
    qint64 total = 0;
    for (const QRect &line : lines)
        total += line.width();
    qint64 seen = 0;
    for (const QRect &line : lines) {
        seen += line.width();
        if (seen * 2 >= total)
            return line.height();
    }
    return 0;
}

// Letters touching the picture's edge (a tight crop) lose their outline to
// Tesseract: such a page is framed in white.
constexpr int kBorder = 10;
constexpr int kEdge = 2;
constexpr int kEdgeContrast = 48;

// Whether anything but an even ground lies along the edges.
bool ink_at_edge(const QImage &grey)
{
    int darkest = 255;
    int lightest = 0;
    const auto look = [&](int x, int y) {
        const int v = grey.constScanLine(y)[x];
        darkest = std::min(darkest, v);
        lightest = std::max(lightest, v);
    };
    for (int y = 0; y < grey.height(); ++y) {
        if (y < kEdge || y >= grey.height() - kEdge) {
            for (int x = 0; x < grey.width(); ++x)
                look(x, y);
            continue;
        }
        for (int k = 0; k < kEdge; ++k) {
            look(k, y);
            look(grey.width() - 1 - k, y);
        }
    }
    return lightest - darkest > kEdgeContrast;
}

QImage framed(const QImage &grey)
{
    if (!ink_at_edge(grey))
        return grey;
    QImage page(grey.width() + 2 * kBorder, grey.height() + 2 * kBorder, QImage::Format_Grayscale8);
    page.fill(255);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(page.scanLine(y + kBorder) + kBorder, grey.constScanLine(y),
                    size_t(grey.width()));
    return page;
}

QString timed_out_text()
{
    return QStringLiteral("la lettura dell'immagine ha superato il tempo concesso ed è stata "
                          "interrotta.");
}

QString data_file(const QString &data_dir, const QString &name)
{
    return data_dir + u'/' + name + QStringLiteral(".traineddata");
}

} // namespace

QString missing_language_advice(const QString &tesseract_name)
{
#ifdef TRADUTTORE_OCR_DATA_FROM_PACKAGES
    return QStringLiteral("installa il pacchetto %1.")
        .arg(tesseract_language_package(tesseract_name));
#else
    return QStringLiteral("con il programma sono installati l'italiano e l'inglese; per "
                          "un'altra lingua copia il suo file %1.traineddata nella cartella "
                          "tessdata accanto al programma.")
        .arg(tesseract_name);
#endif
}

TesseractEngine::TesseractEngine(QString data_dir)
    : m_data_dir(std::move(data_dir))
{
}

TesseractEngine::~TesseractEngine()
{
    release();
}

void TesseractEngine::release()
{
    if (m_api)
        m_library->destroy(m_api);
    if (m_orientation)
        m_library->destroy(m_orientation);
    m_api = nullptr;
    m_orientation = nullptr;
}

OcrReady TesseractEngine::prepare(const QString &language_code, const QString &language_name)
{
    release();
    const std::optional<QString> language = tesseract_language(language_code);
    if (!language)
        return Failure(OcrFailure::Language,
                       QStringLiteral("il riconoscimento del testo non è disponibile per la "
                                      "lingua %1.")
                           .arg(language_name));
    if (!QFileInfo(data_file(m_data_dir, *language)).isFile())
        return Failure(OcrFailure::Language,
                       QStringLiteral("i dati per riconoscere il testo in %1 non sono "
                                      "installati: %2")
                           .arg(language_name, missing_language_advice(*language)));
    m_library = tesseract_library();
    if (!m_library)
        return Failure(OcrFailure::Unavailable,
                       QStringLiteral("la libreria del riconoscimento del testo (Tesseract) non "
                                      "può essere caricata."));
    m_api = m_library->create();
    const QByteArray dir = QFile::encodeName(m_data_dir);
    if (m_library->init(m_api, dir.constData(), language->toLatin1().constData(),
                        tesseract::OEM_LSTM_ONLY) != 0) {
        release();
        return Failure(
            OcrFailure::Unavailable,
            QStringLiteral("i dati per riconoscere il testo in %1 non possono essere "
                           "letti (%2).")
                .arg(language_name, QDir::toNativeSeparators(data_file(m_data_dir, *language))));
    }
    // Its notes (an estimated resolution, ...) are for developers.
    m_library->set_variable(m_api, "debug_file", QProcess::nullDevice().toLocal8Bit().constData());
    m_library->set_page_seg_mode(m_api, tesseract::PSM_AUTO);
    // Orientation apart, before the page is read: Tesseract's own detection
    // inside the layout analysis split the lines of a turned page.
    if (QFileInfo(data_file(m_data_dir, QStringLiteral("osd"))).isFile()) {
        m_orientation = m_library->create();
        if (m_library->init(m_orientation, dir.constData(), "osd", tesseract::OEM_TESSERACT_ONLY) ==
            0) {
            m_library->set_variable(m_orientation, "debug_file",
                                    QProcess::nullDevice().toLocal8Bit().constData());
            m_library->set_page_seg_mode(m_orientation, tesseract::PSM_OSD_ONLY);
        } else {
            m_library->destroy(std::exchange(m_orientation, nullptr));
        }
    }
    return {};
}

QImage TesseractEngine::upright(const QImage &grey)
{
    if (!m_orientation)
        return grey;
    m_library->set_image(m_orientation, grey.constBits(), grey.width(), grey.height(), 1,
                         int(grey.bytesPerLine()));
    int degrees = 0;
    float confidence = 0;
    const char *script = nullptr;
    float script_confidence = 0;
    // Too little text to tell is read as it is.
    if (!m_library->detect_orientation_script(m_orientation, &degrees, &confidence, &script,
                                              &script_confidence) ||
        degrees == 0 || confidence < kMinOrientationConfidence)
        return grey;
    // Tesseract gives how far the page is turned clockwise.
    return grey.transformed(QTransform().rotate(-degrees));
}

QList<QRect> TesseractEngine::layout_lines()
{
    QList<QRect> lines;
    TessPageIterator *it = m_library->analyse_layout(m_api);
    if (!it)
        return lines;
    do {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (m_library->bounding_box(it, tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            lines.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    } while (m_library->next_layout(it, tesseract::RIL_TEXTLINE));
    m_library->delete_layout(it);
    return lines;
}

void TesseractEngine::set_page(const QImage &picture)
{
    const QImage grey = framed(picture);
    m_library->set_image(m_api, grey.constBits(), grey.width(), grey.height(), 1,
                         int(grey.bytesPerLine()));
    // Small text is found first, then read from the page scaled up; the
    // lines found are kept for the reading otherwise.
    const int height = typical_line_height(layout_lines());
    if (height <= 0 || height >= kSmallLineHeight)
        return;
    const double room =
        std::sqrt(double(kMaxRecognisedPixels) / (double(grey.width()) * grey.height()));
    const double scale = std::min({kWantedLineHeight / height, kMaxTextScale, room});
    if (scale < kMinTextScale)
        return;
    const QImage larger = grey.scaled(qRound(grey.width() * scale), qRound(grey.height() * scale),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_library->set_image(m_api, larger.constBits(), larger.width(), larger.height(), 1,
                         int(larger.bytesPerLine()));
}

QList<RecognisedLine> TesseractEngine::recognised_lines()
{
    QList<RecognisedLine> lines;
    TessResultIterator *it = m_library->get_iterator(m_api);
    if (!it)
        return lines;
    const TessPageIterator *page = m_library->page_iterator(it);
    do {
        char *utf8 = m_library->iterator_text(it, tesseract::RIL_TEXTLINE);
        if (!utf8)
            continue;
        RecognisedLine line;
        line.text = QString::fromUtf8(utf8);
        m_library->delete_text(utf8);
        int left = 0, top = 0, right = 0, bottom = 0;
        if (m_library->bounding_box(page, tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            line.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        line.starts_paragraph = m_library->is_at_beginning_of(page, tesseract::RIL_PARA);
        lines.append(line);
    } while (m_library->next(it, tesseract::RIL_TEXTLINE));
    m_library->delete_iterator(it);
    return lines;
}

OcrResult TesseractEngine::recognize(const QImage &picture, const OcrMonitor &monitor)
{
    if (!m_api)
        return Failure(OcrFailure::Unavailable,
                       QStringLiteral("il riconoscimento del testo non è pronto."));
    QImage grey = picture.format() == QImage::Format_Grayscale8
                      ? picture
                      : picture.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || grey.width() < 3 || grey.height() < 3)
        return QString();
    set_page(upright(dark_on_light(grey)));
    // The orientation's detection and the layout analysis ask nobody: looked at after them.
    if (QThread::currentThread()->isInterruptionRequested())
        return Failure(OcrFailure::Interrupted, QStringLiteral("interrotto."));

    Recognition r;
    r.monitor = &monitor;
    r.job = QThread::currentThread();
    // Header-only: the library's own monitor, filled in here.
    ETEXT_DESC desc;
    desc.cancel = &should_cancel;
    desc.cancel_this = &r;
    desc.progress_callback2 = &report_progress;
    if (!monitor.deadline.isForever()) {
        if (monitor.deadline.hasExpired())
            return Failure(OcrFailure::TimedOut, timed_out_text());
        desc.set_deadline_msecs(int(qMax<qint64>(1, monitor.deadline.remainingTime())));
    }

    const int status = m_library->recognize(m_api, &desc);
    if (r.interrupted || r.job->isInterruptionRequested())
        return Failure(OcrFailure::Interrupted, QStringLiteral("interrotto."));
    // A page read whole just after the deadline is kept.
    if (r.timed_out || (status != 0 && monitor.deadline.hasExpired()))
        return Failure(OcrFailure::TimedOut, timed_out_text());
    if (status != 0)
        return Failure(OcrFailure::Unexpected,
                       QStringLiteral("Tesseract non ha potuto leggere l'immagine."));
    return join_recognised_lines(recognised_lines());
}
