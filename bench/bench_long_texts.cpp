// What long texts cost in the window's two fields: a key typed (with its
// repaint) in the input field, and showing, painting and moving through the
// read-only output field, at the toolkit's old limit and at the new ones.
#include "app/text_limits.h"
#include "support/fake_services.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QtTest>
#include <cstdio>

namespace {

constexpr int kKeys = 20;

QString prose(int size)
{
    QString text;
    while (text.size() < size)
        text += QStringLiteral("Questa è una frase di prova, con parole comuni. ");
    text.truncate(size);
    return text;
}

// Milliseconds per call of step, each followed by a synchronous repaint.
double per_step_ms(QLineEdit *field, const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kKeys; ++i) {
        step();
        field->repaint();
    }
    return timer.nsecsElapsed() / 1e6 / kKeys;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    WindowFixture fixture;
    if (!fixture.start(fake_services(true, std::make_shared<FakeTranslationState>())))
        return 1;
    auto *input = fixture.find<QLineEdit>("input_text");
    auto *output = fixture.find<QLineEdit>("output_text");

    std::printf("input field, one key typed and painted (average of %d):\n", kKeys);
    std::printf("  %9s %10s %10s\n", "length", "at end ms", "mid ms");
    for (int size : {32767, kInputTextLimit / 2, kInputTextLimit - kKeys * 2}) {
        input->setText(prose(size));
        input->setFocus();
        input->setCursorPosition(int(input->text().size()));
        const double end = per_step_ms(input, [&] { QTest::keyClick(input, Qt::Key_A); });
        input->setCursorPosition(size / 2);
        const double mid = per_step_ms(input, [&] { QTest::keyClick(input, Qt::Key_B); });
        std::printf("  %9d %10.2f %10.2f\n", size, end, mid);
    }

    std::printf("output field (read-only):\n");
    std::printf("  %9s %14s %14s\n", "length", "shown+paint ms", "cursor move ms");
    for (int size : {32767, kInputTextLimit, kOutputTextLimit}) {
        const QString text = prose(size);
        QElapsedTimer timer;
        timer.start();
        output->setText(text);
        output->repaint();
        const double shown = timer.nsecsElapsed() / 1e6;
        output->setFocus();
        output->setCursorPosition(size / 2);
        const double move = per_step_ms(output, [&] { QTest::keyClick(output, Qt::Key_Right); });
        std::printf("  %9d %14.1f %14.2f\n", size, shown, move);
    }
    std::printf("goal: typing stays smooth (well under 50 ms a key) at the input limit\n");
    fixture.stop();
    return 0;
}
