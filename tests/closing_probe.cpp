// The whole program, through its own entry point, in a child process for the
// closing tests, the configuration and screen-reader tests: the real
// services (configured from the environment) except the connectivity probe,
// which never reaches out. Commands arrive on stdin, one per line:
//   click <objectName>     clicks that button
//   type <objectName> <t>  sets a line edit's text
//   close                  closes the window as the title bar would
// "ready" is printed once the window is shown, "abandoned <jobs>" and
// "left behind <voice listings>" once it is gone. With CLOSING_PROBE_STUCK_LISTING=1 the speech
// service never answers a voice listing, as a hung one would ("listing" is printed when it is
// asked). Every message box is printed as "box <title>\t<text>" and answered with OK, and every new
// text of the input field as "input <text>", so a test can follow what the user would see.
#include "app/main_window.h"
#include "app/program.h"
#include "platform/console.h"
#include "speech/speech_engine.h"
#include "support/fake_services.h"
#include "support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <semaphore>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>
#include <unistd.h>
#endif

namespace {

// LF only, on Windows too.
void print_line(const QString &line)
{
    write_standard_output(line.toUtf8() + '\n');
}

// A speech service that never answers a listing and ignores being asked to
// stop, as a hung one does.
class StuckEngine final : public SpeechEngine {
public:
    SpeechResult<QList<VoiceInfo>> voices() override
    {
        print_line(QStringLiteral("listing"));
        std::binary_semaphore never(0);
        never.acquire();
        return QList<VoiceInfo>{};
    }
    SpeechResult<void> select_voice(const QString &) override { return {}; }
    SpeechResult<void> set_rate(int) override { return {}; }
    SpeechResult<void> say(const QString &) override { return {}; }
    SpeechResult<void> wait_until_spoken(int) override { return {}; }
    void stop() override {}
};

// Lives as long as the window: reads the commands and reports what is shown.
class Driver final : public QObject {
public:
    explicit Driver(MainWindow &window)
        : QObject(&window)
        , m_window(window)
#ifndef Q_OS_WIN
        , m_input(STDIN_FILENO, QSocketNotifier::Read)
#endif
    {
#ifdef Q_OS_WIN
        // The event loop cannot watch a Windows pipe (and a thread blocked
        // reading it keeps the process from ending there): it is looked at a
        // few times a second and read only as far as it holds.
        connect(&m_input, &QTimer::timeout, this, [this] { read_commands(); });
        m_input.start(50);
#else
        connect(&m_input, &QSocketNotifier::activated, this, [this] { read_commands(); });
#endif
        // With CLOSING_PROBE_DIALOGS=user every dialog is left to the user at
        // the keyboard (the screen-reader test); its boxes are printed all the
        // same, once each.
        if (qEnvironmentVariable("CLOSING_PROBE_DIALOGS") == QLatin1String("user")) {
            connect(&m_box_watch, &QTimer::timeout, this, [this] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box || box == m_last_box)
                    return;
                m_last_box = box;
                print_line(QStringLiteral("box ") + box->windowTitle() + '\t' + box->text());
            });
            m_box_watch.start(50);
        } else {
            m_boxes.emplace([](QWidget *widget) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box)
                    return;
                print_line(QStringLiteral("box ") + box->windowTitle() + '\t' + box->text());
                if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                    ok->click();
            });
        }
        if (auto *edit = window.findChild<QLineEdit *>(QStringLiteral("input_text")))
            connect(edit, &QLineEdit::textChanged, this,
                    [](const QString &text) { print_line(QStringLiteral("input ") + text); });
    }

private:
    void read_commands()
    {
#ifdef Q_OS_WIN
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        DWORD available = 0;
        if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) {
            m_input.stop();
            return;
        }
        if (available == 0)
            return;
        QByteArray chunk(qsizetype(available), Qt::Uninitialized);
        DWORD got = 0;
        if (!ReadFile(in, chunk.data(), available, &got, nullptr)) {
            m_input.stop();
            return;
        }
        m_pending.append(chunk.left(qsizetype(got)));
#else
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending.append(chunk, n);
#endif
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString command = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            run(command);
        }
    }

    void run(const QString &command)
    {
        const QString verb = command.section(' ', 0, 0);
        const QString name = command.section(' ', 1, 1);
        if (verb == "click") {
            if (auto *button = m_window.findChild<QPushButton *>(name))
                button->click();
        } else if (verb == "type") {
            if (auto *edit = m_window.findChild<QLineEdit *>(name))
                edit->setText(command.section(' ', 2));
        } else if (verb == "close") {
            m_window.close();
        }
    }

    MainWindow &m_window;
#ifdef Q_OS_WIN
    QTimer m_input;
#else
    QSocketNotifier m_input;
#endif
    QByteArray m_pending;
    std::optional<ModalAnswer> m_boxes;
    QTimer m_box_watch;
    QPointer<QMessageBox> m_last_box;
};

} // namespace

int main(int argc, char *argv[])
{
    ProgramHooks hooks;
    hooks.adjust_services = [](Services &services) {
        const bool connected = qEnvironmentVariable("CLOSING_PROBE_CONNECTED") != "0";
        services.connectivity_probe = [connected] {
            return std::make_unique<FakeProbe>(connected);
        };
        if (qEnvironmentVariable("CLOSING_PROBE_STUCK_LISTING") == QLatin1String("1"))
            services.speech_engine = [] { return std::make_unique<StuckEngine>(); };
    };
    hooks.on_shown = [](MainWindow &window) {
        new Driver(window);
        print_line(QStringLiteral("ready"));
    };
    // For the closing tests: jobs that had not stopped when the window went,
    // and voice listings still running at the deadline.
    hooks.on_closed = [](int abandoned_jobs, int left_behind) {
        print_line(QStringLiteral("abandoned %1").arg(abandoned_jobs));
        print_line(QStringLiteral("left behind %1").arg(left_behind));
    };
    return run_program(argc, argv, hooks);
}
