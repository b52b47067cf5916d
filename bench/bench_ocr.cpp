// Text from pictures: for three pages drawn here (a 1,000 × 130 three-line
// image, a 1,920 × 1,080 screenshot-like page and a 300-dpi A4 page), the
// character error rate, the time from the file to the text on one core
// (median of 3 runs; decoding included), and the peak memory above idle;
// the same once for a 48-megapixel JPEG photo of a page; then the worst stall of the GUI thread
// while the window reads the A4 page. Goals: three lines ≤ 0.5 s, full HD ≤ 3 s, CER ≤ 1 % on clean
// text, stall ≤ 16 ms. Asserts nothing; BENCH_OCR_SHOW=1 prints what was read.
#include "app/main_window.h"
#include "app/services.h"
#include "bench_support.h"
#include "ocr/ocr_factory.h"
#include "ocr/picture_text.h"
#include "support/fake_services.h"
#include "support/ocr_pictures.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#ifdef Q_OS_LINUX
#include <cstdlib>
#include <sched.h>
#include <unistd.h>
#endif

namespace {

struct Page {
    const char *name;
    QImage picture;
    QString text; // what it says, as the program would give it back
};

QStringList prose(int lines, int offset = 0)
{
    const QStringList sample = italian_sample_lines();
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out.append(sample.at((i + offset) % sample.size()));
    return out;
}

Page three_lines()
{
    TextPicture p;
    p.lines = italian_sample_lines();
    p.width = 1000;
    QImage picture = render_text_picture(p);
    QImage page(1000, 130, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, picture);
    return {"three lines, 1000 x 130", page, joined(p.lines)};
}

// A window on a desktop: a dark title bar, a side bar of short items and
// two columns of paragraphs in 15 px text.
Page screenshot()
{
    QImage page(1920, 1080, QImage::Format_RGB32);
    page.fill(QColor(236, 236, 236));
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    QStringList said;
    painter.fillRect(0, 0, 1920, 44, QColor(48, 52, 64));
    painter.setPen(QColor(240, 240, 240));
    const QString title = QStringLiteral("Posta in arrivo - Messaggio di Niccolò");
    painter.drawText(24, 28, title);
    said.append(title);
    painter.fillRect(40, 80, 1840, 960, Qt::white);
    painter.setPen(Qt::black);
    const QStringList lines = prose(30);
    int y = 120;
    for (const QString &line : lines) {
        painter.drawText(80, y, line);
        y += 30;
    }
    said.append(lines.join(u' '));
    painter.end();
    return {"screenshot-like, 1920 x 1080", page, said.join(u'\n')};
}

// Twelve-point text at 300 dpi (50 px), 45 lines.
Page a4_page()
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(42);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QStringList lines = prose(45, 1);
    int y = 300;
    for (const QString &line : lines) {
        painter.drawText(240, y, line);
        y += 66;
    }
    painter.end();
    return {"A4 at 300 dpi, 2480 x 3508", page, lines.join(u' ')};
}

// The largest gap between two ticks of a 1 ms timer, less the millisecond.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst_ns = std::max(m_worst_ns, now - m_last_ns - 1'000'000);
            m_last_ns = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last_ns = 0;
        m_worst_ns = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return double(m_worst_ns) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last_ns = 0;
    qint64 m_worst_ns = 0;
};

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_LINUX
    // One core, Tesseract's OpenMP threads included: libgomp reads its limit
    // when it is loaded, with Qt at start, so it is set for a run of our own.
    if (qgetenv("OMP_THREAD_LIMIT") != "1") {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        cpu_set_t one;
        CPU_ZERO(&one);
        sched_getaffinity(0, sizeof(one), &one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &one)) {
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                sched_setaffinity(0, sizeof(one), &one);
                break;
            }
        }
        execv("/proc/self/exe", argv);
        std::perror("bench_ocr: execv");
        return 1;
    }
#endif
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Services services = no_services();
    services.ocr_engine = make_ocr_engine;
    ScopedServices installed(services);

    QTemporaryDir dir;
    const Page pages[] = {three_lines(), screenshot(), a4_page()};
    std::printf("text from pictures (Tesseract, one core; tessdata %s)\n",
                qPrintable(tessdata_dir()));
    std::printf("  %-30s %8s %8s %14s\n", "page", "CER", "time s", "peak-idle MiB");
    QString a4_path;
    for (const Page &page : pages) {
        const QString path = dir.filePath(QString::fromLatin1(page.name).left(5) + ".png");
        page.picture.save(path, "PNG");
        if (page.picture.height() > 3000)
            a4_path = path;
        QList<double> times;
        double cer = -1;
        double peak = 0;
        for (int run = 0; run < 3; ++run) {
            const long idle = own_status_kb("VmRSS:");
            reset_peak_rss();
            QElapsedTimer timer;
            timer.start();
            const OcrResult text =
                read_picture_text(path, QStringLiteral("it"), QStringLiteral("italiano"));
            times.append(timer.elapsed() / 1000.0);
            std::fprintf(stderr, "    %s run %d: %.2f s\n", page.name, run + 1, times.last());
            peak = std::max(peak, (own_status_kb("VmHWM:") - idle) / 1024.0);
            if (!text) {
                std::printf("  %-30s failed: %s\n", page.name, qPrintable(text.message()));
                break;
            }
            cer = character_error_rate(page.text, *text);
            if (run == 0 && qEnvironmentVariableIsSet("BENCH_OCR_SHOW"))
                std::fprintf(stderr, "%s\n", qPrintable(*text));
        }
        std::printf("  %-30s %7.2f%% %8.2f %14.0f\n", page.name, cer * 100, median(times), peak);
    }

    // A 48-megapixel photo of a page, JPEG: decoded at a fraction of its
    // size, then scaled to 20 megapixels.
    {
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QString said;
        {
            QImage photo(8000, 6000, QImage::Format_RGB32);
            photo.fill(QColor(250, 248, 240));
            QPainter painter(&photo);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(110);
            painter.setFont(font);
            const QStringList lines = prose(12);
            int y = 600;
            for (const QString &line : lines) {
                painter.drawText(300, y, line);
                y += 170;
            }
            painter.end();
            photo.save(path, "JPEG", 90);
            said = lines.join(u' ');
        }
        const long idle = own_status_kb("VmRSS:");
        reset_peak_rss();
        QElapsedTimer timer;
        timer.start();
        const OcrResult text =
            read_picture_text(path, QStringLiteral("it"), QStringLiteral("italiano"));
        const double seconds = timer.elapsed() / 1000.0;
        const double peak = (own_status_kb("VmHWM:") - idle) / 1024.0;
        std::printf("  %-30s %7.2f%% %8.2f %14.0f\n", "photo 8000 x 6000 JPEG",
                    text ? character_error_rate(said, *text) * 100 : -1.0, seconds, peak);
    }

    // The window reading the A4 page: the GUI thread goes on.
    WindowFixture window;
    window.start(services);
    StallProbe probe;
    run_until([] { return false; }, 300);
    auto *button = window.find<QPushButton>("load_file_button");
    probe.start();
    window.window()->load_files_when_shown({a4_path});
    run_until([&] { return !button->isEnabled(); }, 5000);
    run_until([&] { return button->isEnabled(); }, 120000);
    const double stall = probe.stop();
    std::printf("  worst GUI stall while the window reads the A4 page: %.1f ms (%lld characters)\n",
                stall, qlonglong(window.find<QLineEdit>("input_text")->text().size()));
    window.stop();
    return 0;
}
