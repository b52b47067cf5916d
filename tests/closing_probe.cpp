// Runs the real window in a child process for the closing tests and the
// screen-reader test. The real
// services are used (configured from the environment) except the connectivity
// probe, which never reaches out. Commands arrive on stdin, one per line:
//   click <objectName>     clicks that button
//   type <objectName> <t>  sets a line edit's text
//   close                  closes the window as the title bar would
// "ready" is printed once the window is shown, "abandoned <n>" once it is gone.
// Every message box is printed as "box <title>\t<text>" and answered with OK
// (with CLOSING_PROBE_DIALOGS=user only printed), and every new text of the
// input field as "input <text>", so a test can follow what the user would see.
#include "app/line_edit_accessibility.h"
#include "app/main_window.h"
#include "app/real_services.h"
#include "app/toolkit_translation.h"
#include "platform/settings.h"
#include "support/fake_services.h"
#include "support/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Before anything can start a child process that would inherit them.
    take_keys_from_environment();
    QApplication app(argc, argv);
    install_toolkit_translation(app);
    install_line_edit_accessibility();
    Services services = real_services();
    const bool connected = qEnvironmentVariable("CLOSING_PROBE_CONNECTED") != "0";
    services.connectivity_probe = [connected] { return std::make_unique<FakeProbe>(connected); };
    install_services(services);

    int status = 0;
    {
        MainWindow window;
        window.show();
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QByteArray pending;
        const auto run = [&window](const QString &command) {
            const QString verb = command.section(' ', 0, 0);
            const QString name = command.section(' ', 1, 1);
            if (verb == "click") {
                if (auto *button = window.findChild<QPushButton *>(name))
                    button->click();
            } else if (verb == "type") {
                if (auto *edit = window.findChild<QLineEdit *>(name))
                    edit->setText(command.section(' ', 2));
            } else if (verb == "close") {
                window.close();
            }
        };
        QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
            char chunk[4096];
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) {
                input.setEnabled(false);
                return;
            }
            pending.append(chunk, n);
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString command = QString::fromUtf8(pending.left(end)).trimmed();
                pending.remove(0, end + 1);
                run(command);
            }
        });
        const auto say = [](const QString &line) {
            std::printf("%s\n", line.toUtf8().constData());
            std::fflush(stdout);
        };
        // With CLOSING_PROBE_DIALOGS=user every dialog is left to the user
        // at the keyboard (the screen-reader test); its boxes are printed all
        // the same, once each.
        std::optional<ModalAnswer> boxes;
        QTimer box_watch;
        QPointer<QMessageBox> last_box;
        if (qEnvironmentVariable("CLOSING_PROBE_DIALOGS") == QLatin1String("user")) {
            QObject::connect(&box_watch, &QTimer::timeout, &window, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box || box == last_box)
                    return;
                last_box = box;
                say(QStringLiteral("box ") + box->windowTitle() + '\t' + box->text());
            });
            box_watch.start(50);
        } else {
            boxes.emplace([&](QWidget *widget) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box)
                    return;
                say(QStringLiteral("box ") + box->windowTitle() + '\t' + box->text());
                if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                    ok->click();
            });
        }
        if (auto *edit = window.findChild<QLineEdit *>(QStringLiteral("input_text")))
            QObject::connect(edit, &QLineEdit::textChanged, &window,
                             [&](const QString &text) { say(QStringLiteral("input ") + text); });
        std::printf("ready\n");
        std::fflush(stdout);
        status = app.exec();
    }
    // For the closing tests: jobs that had not stopped when the window went.
    std::printf("abandoned %d\n", abandoned_job_count());
    std::fflush(stdout);
    return finish_process(status);
}
