// Stalls of the GUI thread: a probe timer fires every millisecond on the GUI
// thread and records how late it came, while the program does, through its
// real handlers and against loopback fakes: start-up; a long translation; the
// voice dialog cold and warm; typing into its filter; loading a 10 MB file; a
// dictation over the virtual microphone; reading a text aloud. Prints the
// worst stall of each action (median and worst of 5 runs) and how soon the
// voice dialog was on screen after the click. Asserts nothing.
//
// Speech-dispatcher and the virtual microphone are used when PULSE_SERVER is
// set (scripts/audio-env.sh); otherwise a fake engine lists 13,362 voices and
// the dictation and read-aloud runs are skipped.
#include "app/main_window.h"
#include "app/real_services.h"
#include "app/services.h"
#include "bench_support.h"
#include "speech/tts_manager_dialog.h"
#include "speech/voice_catalog.h"
#include "support/dictation_audio.h"
#include "support/fake_http_server.h"
#include "support/fake_services.h"
#include "support/fake_speech_engine.h"
#include "translation/google_translate_client.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 5;

// The largest gap between two ticks of a 1 ms timer, less the millisecond.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_worst_ns = 0;
        m_clock.start();
        m_last_ns = 0;
        m_timer.start();
    }
    double stop()
    {
        tick();
        m_timer.stop();
        return double(m_worst_ns) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_worst_ns = std::max(m_worst_ns, now - m_last_ns - 1'000'000);
        m_last_ns = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last_ns = 0;
    qint64 m_worst_ns = 0;
};

void run_for(int ms)
{
    run_until([] { return false; }, ms);
}

// Runs step inside whatever event loop is running, modal ones included.
void later(int ms, std::function<void()> step)
{
    QTimer::singleShot(ms, qApp, std::move(step));
}

bool real_audio()
{
    return !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

// As many voices as espeak-ng lists: 131 voices with 101 variants each.
QList<VoiceInfo> espeak_like_voices()
{
    QList<VoiceInfo> voices;
    for (int l = 0; l < 131; ++l) {
        const QString name = l == 0 ? QStringLiteral("Italian") : QStringLiteral("Lingua%1").arg(l);
        const QStringList languages{l == 0 ? QStringLiteral("it") : QStringLiteral("x%1").arg(l)};
        voices.append({name, name, languages});
        for (int v = 0; v < 101; ++v) {
            const QString variant = name + QStringLiteral("+Variante%1").arg(v);
            voices.append({variant, variant, languages});
        }
    }
    return voices;
}

// Fresh services each time, so that the voice catalog starts empty.
Services bench_services(bool connected = false)
{
    Services s = fake_services(connected, std::make_shared<FakeTranslationState>());
    if (real_audio()) {
        s.speech_engine = real_services().speech_engine;
    } else {
        auto speech = std::make_shared<FakeSpeechState>();
        speech->voices = espeak_like_voices();
        s = fake_speech_services(speech, s);
    }
    return s;
}

struct Shown {
    std::unique_ptr<ScopedServices> services;
    std::unique_ptr<MainWindow> window;
    template <typename T> T *find(const char *name)
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
};

Shown show_window(Services services)
{
    Shown shown;
    shown.services = std::make_unique<ScopedServices>(std::move(services));
    shown.window = std::make_unique<MainWindow>();
    shown.window->show();
    (void)QTest::qWaitForWindowExposed(shown.window.get());
    return shown;
}

bool voices_listed()
{
    return VoiceCatalog::instance().listing() != nullptr;
}

// First paint of a given kind of window, timed from a start mark.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<bool(QWidget *)> wanted)
        : m_wanted(std::move(wanted))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    void mark() { m_clock.start(); }
    double painted_ms = -1;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted_ms < 0 && m_clock.isValid()) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && m_wanted(widget->window()))
                painted_ms = double(m_clock.nsecsElapsed()) / 1e6;
        }
        return false;
    }

private:
    std::function<bool(QWidget *)> m_wanted;
    QElapsedTimer m_clock;
};

struct Run {
    double stall_ms = -1;
    double visible_ms = -1; // the voice dialog only
};

Run start_up()
{
    StallProbe probe;
    Shown shown;
    shown.services = std::make_unique<ScopedServices>(bench_services());
    shown.window = std::make_unique<MainWindow>();
    // From the moment there is a window to watch: its first frame, then the
    // voices listed behind it and handed over.
    probe.start();
    shown.window->show();
    run_until(voices_listed, 20000);
    run_for(300);
    return {probe.stop()};
}

Run translation()
{
    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse r = fake_google::web_translation({QStringLiteral("tradotto. ")});
        r.delay_ms = 50;
        return r;
    });
    Services services = bench_services();
    TranslateSettings settings;
    settings.url = server.url(QStringLiteral("/translate_a/single"));
    services.translation_client = [settings] {
        return std::make_unique<GoogleTranslateClient>(settings);
    };
    Shown shown = show_window(services);
    run_until(voices_listed, 20000);
    QString text;
    while (text.size() < 32767)
        text += QStringLiteral("Questa è una frase di prova per la traduzione. ");
    text.truncate(32767);
    auto *input = shown.find<QLineEdit>("input_text");
    auto *output = shown.find<QLineEdit>("output_text");
    auto *button = shown.find<QPushButton>("translate_button");
    // Pasting the text is not part of the action: its paint (a line edit
    // shapes its whole text at every paint) is done before the probe starts.
    input->setText(text);
    input->repaint();
    run_for(50);

    StallProbe probe;
    probe.start();
    later(0, [button] { button->click(); });
    run_until([&] { return button->isEnabled() && !output->text().isEmpty(); }, 30000);
    run_for(100);
    return {probe.stop()};
}

// Opens the voice dialog by its button; while it is open, act(dialog) runs
// and returns when the dialog may close.
Run voice_dialog(bool warm, const std::function<void(QDialog *)> &act = {})
{
    Shown shown = show_window(bench_services());
    if (warm)
        run_until(voices_listed, 20000);
    auto *button = shown.find<QPushButton>("tts_manager_button");
    PaintWatch watch([](QWidget *w) { return qobject_cast<TTSManagerDialog *>(w) != nullptr; });

    StallProbe probe;
    Run run;
    bool closed = false;
    probe.start();
    later(0, [&] {
        // Answered from inside the dialog's own event loop.
        later(1, [&] {
            QPointer<QDialog> dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *list = dialog->findChild<QTreeWidget *>();
            run_until([&] { return watch.painted_ms >= 0 && list->isEnabled(); }, 20000);
            run_for(200);
            if (act)
                act(dialog);
            if (dialog)
                dialog->reject();
        });
        watch.mark();
        button->click();
        closed = true;
    });
    run_until([&] { return closed; }, 60000);
    run.stall_ms = probe.stop();
    run.visible_ms = watch.painted_ms;
    return run;
}

Run typing_into_the_filter()
{
    double stall = -1;
    voice_dialog(true, [&](QDialog *dialog) {
        auto *filter = dialog->findChild<QLineEdit *>(QStringLiteral("voice_filter"));
        StallProbe probe;
        probe.start();
        for (const QChar c : QStringLiteral("ital")) {
            QTest::keyClick(filter, c.toLatin1());
            run_for(120);
        }
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(filter, Qt::Key_Backspace);
            run_for(120);
        }
        for (const QChar c : QStringLiteral("variante9")) {
            QTest::keyClick(filter, c.toLatin1());
            run_for(120);
        }
        stall = probe.stop();
    });
    return {stall};
}

// The file is read whole on the GUI thread; one larger than the input field
// holds is refused with a box, which ends the action too.
Run loading_a_file(const QString &path)
{
    Shown shown = show_window(bench_services());
    run_until(voices_listed, 20000);
    auto *input = shown.find<QLineEdit>("input_text");
    input->clear();
    auto *button = shown.find<QPushButton>("load_file_button");
    StallProbe probe;
    double stall = -1;
    bool done = false;
    later(0, [&] {
        later(1, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            run_for(200);
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // Timed from the choice of the file, not while the chooser is read.
            probe.start();
            later(1, [&] {
                run_until(
                    [&] {
                        return !input->text().isEmpty() ||
                               qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    },
                    60000);
                run_for(100);
                stall = probe.stop();
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    box->accept();
            });
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        button->click();
        done = true;
    });
    run_until([&] { return done; }, 60000);
    return {stall};
}

int recording_streams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {"list", "short", "source-outputs"});
    pactl.waitForFinished(5000);
    return int(pactl.readAllStandardOutput().count('\n'));
}

Run dictation(const QString &wav)
{
    FakeHttpServer speech_server([](const HttpRequest &) {
        HttpResponse response;
        response.body = R"({"results":[{"alternatives":[{"transcript":"buongiorno a tutti"}]}]})";
        return response;
    });
    qputenv("TRADUTTORE_SPEECH_URL", speech_server.url("/v1/speech:recognize").toEncoded());
    qputenv("TRADUTTORE_SPEECH_KEY", "bench");
    Services services = bench_services(true);
    services.speech_recognizer = real_services().speech_recognizer;
    Shown shown = show_window(services);
    run_until(voices_listed, 20000);
    auto *button = shown.find<QPushButton>("voice_input_button");
    auto *input = shown.find<QLineEdit>("input_text");
    input->clear();
    const int streams = recording_streams();

    StallProbe probe;
    probe.start();
    later(0, [button] { button->click(); });
    // Plays only once the job's capture stream exists, or the start is lost.
    run_until([&] { return recording_streams() > streams; }, 5000);
    QProcess player;
    player.start(QStringLiteral("paplay"), {"--device=micsink", "--latency-msec=20", wav});
    run_until([&] { return button->isEnabled() && !input->text().isEmpty(); }, 30000);
    run_for(100);
    const double stall = probe.stop();
    player.waitForFinished();
    return {stall};
}

Run reading_aloud()
{
    Shown shown = show_window(bench_services());
    run_until(voices_listed, 20000);
    // Choose the Italian voice, unmeasured.
    later(1, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        auto *list = dialog->findChild<QTreeWidget *>();
        for (QTreeWidgetItem *item :
             list->findItems(QStringLiteral("Italian (it)"), Qt::MatchExactly))
            item->setSelected(true);
        static_cast<QDialog *>(dialog)->accept();
    });
    shown.find<QPushButton>("tts_manager_button")->click();
    shown.find<QLineEdit>("output_text")->setText(QStringLiteral("Buongiorno a tutti."));
    auto *speak = shown.find<QPushButton>("speak_button");

    StallProbe probe;
    probe.start();
    later(0, [speak] { speak->click(); });
    run_until([&] { return !speak->isEnabled(); }, 5000);
    run_until([&] { return speak->isEnabled(); }, 30000);
    run_for(100);
    return {probe.stop()};
}

void report(const char *action, const std::function<Run()> &once, double goal_ms,
            bool dialog = false)
{
    QList<double> stalls, visible;
    for (int i = 0; i < kRuns; ++i) {
        const Run run = once();
        stalls.append(run.stall_ms);
        visible.append(run.visible_ms);
    }
    std::printf("  %-34s %8.1f %8.1f %8.0f", action, median(stalls),
                *std::max_element(stalls.cbegin(), stalls.cend()), goal_ms);
    if (dialog)
        std::printf("   on screen %.1f ms after the click (median; worst %.1f; goal 100)",
                    median(visible), *std::max_element(visible.cbegin(), visible.cend()));
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString big_file = dir.filePath(QStringLiteral("dieci-mega.txt"));
    {
        QFile file(big_file);
        file.open(QIODevice::WriteOnly);
        const QByteArray line =
            QStringLiteral("Una riga di testo con qualche accento: è, à, ù.\n").toUtf8();
        for (qint64 written = 0; written < 10 * 1024 * 1024; written += line.size())
            file.write(line);
    }

    std::printf("worst stall of the GUI thread per action, ms (%d runs; %s):\n", kRuns,
                real_audio() ? "speech-dispatcher and the virtual microphone"
                             : "a fake engine with 13,362 voices, no audio");
    std::printf("  %-34s %8s %8s %8s\n", "action", "median", "worst", "goal");
    report("start-up", start_up, 16);
    report("translation, 32,767 chars", translation, 16);
    report(
        "voice dialog, cold", [] { return voice_dialog(false); }, 16, true);
    report(
        "voice dialog, warm", [] { return voice_dialog(true); }, 16, true);
    report("typing into the filter", typing_into_the_filter, 16);
    report(
        "loading a 10 MB file (refused)", [&] { return loading_a_file(big_file); }, 50);
    if (real_audio()) {
        const QString wav = dir.filePath(QStringLiteral("dettato.wav"));
        QString error;
        const QByteArray speech =
            dictation_audio::speech(QStringLiteral("Buongiorno a tutti, come state?"), &error);
        dictation_audio::write_wav(wav, dictation_audio::silence(500) + speech +
                                            dictation_audio::silence(1500));
        report(
            "dictation", [&] { return dictation(wav); }, 16);
        report("reading aloud", reading_aloud, 16);
    } else {
        std::printf("  dictation, reading aloud: skipped (no audio server; run inside "
                    "scripts/audio-env.sh)\n");
    }
    return 0;
}
