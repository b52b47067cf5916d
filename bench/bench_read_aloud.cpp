// Read-aloud figures on the headless audio server (scripts/audio-env.sh):
// opening the voice dialog over the real voice list, the time from pressing
// "Ascolta" to the first sound on the speaker, and what opening the window's
// engine adds to the start-up. Prints figures; asserts nothing.
#include "app/main_window.h"
#include "app/real_services.h"
#include "app/services.h"
#include "bench_support.h"
#include "speech/engines/qt/qt_speech_engine.h"
#include "speech/tts_manager_dialog.h"
#include "speech/voice_catalog.h"
#include "support/fake_services.h"
#include "support/modal.h"
#include "support/sink_recorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

namespace {

// Starts from no services and adds just the speech engine, so two windows built with true and
// false differ in nothing else and their times can be compared.
Services with_engine(bool real_engine)
{
    Services s = no_services();
    if (real_engine)
        s.speech_engine = real_services().speech_engine;
    return s;
}

// Construction, show and first paint of the window.
class PaintSeen : public QObject {
public:
    bool painted = false;
    // Sets a flag and returns false, so the paint event still reaches the window. Stopping it here
    // would leave the window undrawn.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double window_start_ms(bool real_engine)
{
    // Installed before the clock starts, so making the services is not timed, and before the
    // window, so they outlive it.
    ScopedServices services(with_engine(real_engine));
    QElapsedTimer clock;
    clock.start();
    MainWindow window;
    PaintSeen seen;
    window.installEventFilter(&seen);
    window.show();
    // A timeout is reported but not dropped: the run then returns 5000 ms or more and still counts
    // in the median.
    if (!QTest::qWaitFor([&] { return seen.painted; }, 5000))
        std::printf("window never painted\n");
    return double(clock.nsecsElapsed()) / 1e6;
}

void bench_start_up()
{
    QList<double> bare, with;
    window_start_ms(false); // warm-up: fonts, styles, plugins
    // The two kinds alternate, so a slow spell of the machine weighs on both medians rather than
    // on one.
    for (int i = 0; i < 9; ++i) {
        bare.append(window_start_ms(false));
        with.append(window_start_ms(true));
    }
    std::printf("window construction to first paint: %.1f ms bare, %.1f ms with the engine "
                "(x%.2f), median of 9\n",
                median(bare), median(with), median(with) / median(bare));
}

void bench_dialog()
{
    // Installed once for the five runs: the first meets the voices unlisted, the later ones can
    // find them already listed.
    ScopedServices services(with_engine(true));
    QList<double> times;
    int voices = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        TTSManagerDialog dialog(nullptr, {});
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            std::printf("dialog never shown\n");
        // Taken before the wait for the list, so the figure covers the dialog on screen and not
        // the listing of voices.
        times.append(double(clock.nsecsElapsed()) / 1e6);
        auto *list = dialog.findChild<QTreeWidget *>();
        if (!QTest::qWaitFor([&] { return list->isEnabled(); }, 10000))
            std::printf("voices never listed\n");
        if (const auto listing = VoiceCatalog::instance().listing())
            voices = int(listing->size());
    }
    std::printf("voice dialog on screen, %d voices: %.1f ms median of 5 (first, before the voices "
                "were listed: %.1f ms)\n",
                voices, median(times), times.first());
}

void bench_listen_to_sound()
{
    ScopedServices services(with_engine(true));
    SinkRecorder recorder;
    // Without a recorder no sound could be detected, so the whole measure is skipped.
    if (!recorder.start()) {
        std::printf("listen to first sound: no recorder (parecord)\n");
        return;
    }
    MainWindow window;
    window.show();
    // Prepared before the click below, because the click returns only once the modal dialog has
    // closed.
    ModalAnswer choose([](QWidget *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>();
        (void)QTest::qWaitFor([&] { return list->isEnabled(); }, 10000);
        for (QTreeWidgetItem *item :
             list->findItems(QStringLiteral("Italian (it)"), Qt::MatchExactly))
            item->setSelected(true);
        press_dialog_button(dialog, QDialogButtonBox::Ok);
    });
    QTest::mouseClick(window.findChild<QPushButton *>("tts_manager_button"), Qt::LeftButton);
    window.findChild<QLineEdit *>("output_text")->setText(QStringLiteral("Buongiorno a tutti."));
    auto *speak = window.findChild<QPushButton *>("speak_button");

    QList<double> latencies;
    for (int i = 0; i < 5; ++i) {
        // Cleared twice: the wait between shows that fresh audio is arriving, and the second clear
        // drops it, so a loud sample found later belongs to this click and not to the previous
        // reading.
        recorder.clear();
        (void)QTest::qWaitFor([&] { return recorder.recorded_ms() > 100; }, 2000);
        recorder.clear();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(speak, Qt::LeftButton);
        // Stays -1 when nothing is heard within 5 s. That value enters the median too and pulls it
        // down, so a negative figure means silence.
        double latency = -1;
        while (clock.elapsed() < 5000) {
            // Events must keep running here for the click's work to go on; the 1 ms limit keeps
            // the checks for sound close together.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // Used only as a sign that sound has come. The latency is read from the clock started
            // at the click, so it includes the recorder's own delay.
            if (recorder.first_loud_ms() >= 0) {
                latency = double(clock.nsecsElapsed()) / 1e6;
                break;
            }
        }
        latencies.append(latency);
        (void)QTest::qWaitFor([&] { return speak->isEnabled(); }, 10000);
    }
    std::printf("\"Ascolta\" to first sound on the speaker: %.1f ms median of 5 (first %.1f ms; "
                "includes the recorder's 20 ms latency)\n",
                median(latencies), latencies.first());
}

void bench_qt_engine_open()
{
    QElapsedTimer clock;
    clock.start();
    // Only the constructor is timed: nothing is spoken, and the engine is destroyed after the
    // figure is printed.
    QtSpeechEngine engine(QStringLiteral("speechd"));
    std::printf("for comparison, one Qt TextToSpeech speechd instance opens in %.1f ms\n",
                double(clock.nsecsElapsed()) / 1e6);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Only a warning: the start-up and dialog figures are still taken without the audio server.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        std::printf(
            "PULSE_SERVER is unset: run inside scripts/audio-env.sh for the audio figures\n");
    bench_start_up();
    bench_dialog();
    bench_listen_to_sound();
    bench_qt_engine_open();
    return 0;
}
