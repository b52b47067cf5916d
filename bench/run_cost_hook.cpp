// Loaded by Qt into the unmodified program through its testability hook
// (QT_LOAD_TESTABILITY=1, found as libqttestability on LD_LIBRARY_PATH) for
// bench_run_cost. Prints "shown" once a window is exposed; then reads
// commands on standard input: "fill" puts the text of the file named by
// RUN_COST_TEXT into the input field and prints "filled"; "translate"
// presses "Traduci" and prints "translated N" (N characters) once the output
// field is filled, or "box|TEXT" for a message box, which it closes.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace {

class RunCostHook : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!m_shown && event->type() == QEvent::Expose && window && window->isExposed()) {
            m_shown = true;
            QTimer::singleShot(0, this, &RunCostHook::start_listening);
        }
        return false;
    }

private:
    void start_listening()
    {
        std::printf("shown\n");
        std::fflush(stdout);
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        QObject::connect(input, &QSocketNotifier::activated, this, [this, input] {
            char bytes[256];
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n <= 0) {
                input->setEnabled(false);
                return;
            }
            const QByteArray command(bytes, int(n));
            if (command.contains("fill"))
                fill();
            if (command.contains("translate"))
                translate();
        });
        auto *boxes = new QTimer(this);
        QObject::connect(boxes, &QTimer::timeout, this, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                std::printf("box|%s\n", box->text().toUtf8().constData());
                std::fflush(stdout);
                box->done(QMessageBox::Ok);
            }
        });
        boxes->start(100);
    }

    QWidget *main_window() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->findChild<QLineEdit *>(QStringLiteral("input_text")))
                return widget;
        }
        return nullptr;
    }

    void fill()
    {
        QWidget *main = main_window();
        QFile file(qEnvironmentVariable("RUN_COST_TEXT"));
        auto *input = main ? main->findChild<QLineEdit *>(QStringLiteral("input_text")) : nullptr;
        if (!input || !file.open(QIODevice::ReadOnly))
            return;
        input->setText(QString::fromUtf8(file.readAll()));
        std::printf("filled\n");
        std::fflush(stdout);
    }

    void translate()
    {
        QWidget *main = main_window();
        if (!main)
            return;
        auto *output = main->findChild<QLineEdit *>(QStringLiteral("output_text"));
        auto *button = main->findChild<QPushButton *>(QStringLiteral("translate_button"));
        if (!output || !button)
            return;
        if (!m_connected) {
            m_connected = true;
            QObject::connect(output, &QLineEdit::textChanged, this, [](const QString &text) {
                if (text.isEmpty())
                    return;
                std::printf("translated %lld\n", static_cast<long long>(text.size()));
                std::fflush(stdout);
            });
        }
        button->click();
    }

    bool m_shown = false;
    bool m_connected = false;
};

} // namespace

extern "C" Q_DECL_EXPORT void qt_testability_init()
{
    qApp->installEventFilter(new RunCostHook(qApp));
}
