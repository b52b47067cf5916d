// Loaded by Qt into an unmodified program through its testability hook
// (QT_LOAD_TESTABILITY=1, found as libqttestability on LD_LIBRARY_PATH). Once
// the first window is exposed it prints one line describing the program's
// desktop identity and closes that window as the title bar would:
//   shown|<title>|<application name>|<organisation domain>|<desktop file>|
//         <window icon theme name>|<icon renders at 16 px: 1 or 0>
// The offscreen platform has no icon theme; CLOSE_WHEN_SHOWN_ICON_THEME names
// one and looks for it under $XDG_DATA_DIRS, as a desktop session would,
// before the program asks for its icon. With CLOSE_WHEN_SHOWN_AWAIT_INPUT=1
// it first waits for the input field to be filled and prints
//   input|<its text>
// on a line of its own. With CLOSE_WHEN_SHOWN_HOLD=<file> it prints
//   held|<title>
// once the window is shown and closes it only once that file exists.
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

class CloseWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent to every window once the program sets it.
        if (event->type() == QEvent::ApplicationWindowIconChange && m_awaiting_icon) {
            m_awaiting_icon = false;
            QTimer::singleShot(0, this, &CloseWhenShown::report_and_close);
            return false;
        }
        auto *window = qobject_cast<QWindow *>(watched);
        if (!m_done && event->type() == QEvent::Expose && window && window->isExposed()) {
            m_done = true;
            QTimer::singleShot(0, this, &CloseWhenShown::report_and_close);
        }
        return false;
    }

private:
    void report_and_close()
    {
        QWidget *main = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                main = widget;
        }
        if (!main)
            return;
        const QString to_translate = qEnvironmentVariable("CLOSE_WHEN_SHOWN_TRANSLATE");
        if (!to_translate.isEmpty() && !m_translated) {
            translate_first(main, to_translate);
            return;
        }
        if (qEnvironmentVariableIntValue("CLOSE_WHEN_SHOWN_AWAIT_INPUT") == 1 && !m_input_seen) {
            auto *input = main->findChild<QLineEdit *>(QStringLiteral("input_text"));
            if (!input)
                return;
            QObject::connect(input, &QLineEdit::textChanged, this, [this](const QString &text) {
                if (m_input_seen)
                    return;
                m_input_seen = true;
                std::printf("input|%s\n", text.toUtf8().constData());
                QTimer::singleShot(0, this, &CloseWhenShown::report_and_close);
            });
            return;
        }
        const QString hold = qEnvironmentVariable("CLOSE_WHEN_SHOWN_HOLD");
        if (!hold.isEmpty() && !m_held) {
            m_held = true;
            std::printf("held|%s\n", main->windowTitle().toUtf8().constData());
            std::fflush(stdout);
            auto *poll = new QTimer(this);
            QObject::connect(poll, &QTimer::timeout, this, [this, poll, hold] {
                if (!QFileInfo::exists(hold))
                    return;
                poll->stop();
                report_and_close();
            });
            poll->start(100);
            return;
        }
        // The program sets its icon once its first frame is on screen.
        if (QApplication::windowIcon().isNull()) {
            m_awaiting_icon = true;
            return;
        }
        const QIcon icon = QApplication::windowIcon();
        const QString line =
            QStringList{QStringLiteral("shown"),
                        main->windowTitle(),
                        QCoreApplication::applicationName(),
                        QCoreApplication::organizationDomain(),
                        QGuiApplication::desktopFileName(),
                        icon.name(),
                        icon.pixmap(16, 16).isNull() ? QStringLiteral("0") : QStringLiteral("1")}
                .join(u'|');
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        main->close();
    }

    void translate_first(QWidget *main, const QString &text)
    {
        auto *input = main->findChild<QLineEdit *>(QStringLiteral("input_text"));
        auto *output = main->findChild<QLineEdit *>(QStringLiteral("output_text"));
        auto *button = main->findChild<QPushButton *>(QStringLiteral("translate_button"));
        if (!input || !output || !button)
            return;
        QObject::connect(output, &QLineEdit::textChanged, this, [this](const QString &translated) {
            if (m_translated || translated.isEmpty())
                return;
            m_translated = true;
            std::printf("output|%s\n", translated.toUtf8().constData());
            std::fflush(stdout);
            QTimer::singleShot(0, this, &CloseWhenShown::report_and_close);
        });
        auto *boxes = new QTimer(this);
        QObject::connect(boxes, &QTimer::timeout, this, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                std::printf("box|%s|%s\n", box->windowTitle().toUtf8().constData(),
                            box->text().toUtf8().constData());
                std::fflush(stdout);
                box->done(QMessageBox::Ok);
            }
        });
        boxes->start(100);
        input->setText(text);
        button->click();
    }

    bool m_done = false;
    bool m_awaiting_icon = false;
    bool m_input_seen = false;
    bool m_translated = false;
    bool m_held = false;
};

} // namespace

extern "C" Q_DECL_EXPORT void qt_testability_init()
{
    const QString theme = qEnvironmentVariable("CLOSE_WHEN_SHOWN_ICON_THEME");
    if (!theme.isEmpty()) {
        QStringList paths;
        for (const QString &dir : qEnvironmentVariable("XDG_DATA_DIRS").split(u':'))
            paths << dir + QStringLiteral("/icons");
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
    }
    qApp->installEventFilter(new CloseWhenShown(qApp));
}
