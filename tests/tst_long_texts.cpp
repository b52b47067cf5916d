/*
 * Drives the window through its line edits, buttons and dialogs with texts at and just past two
 * limits: 100,000 characters in the input field and 400,000 in the output field. Text goes in by
 * setText(), by paste or by key, and the fake translation state, shared with the running window,
 * decides what comes back. A refusal must leave the field as it was and show its message, while an
 * accepted text must reach the field, the output and the saved file with nothing missing.
 */
#include "support/fake_services.h"
#include "support/modal.h"
#include "support/window_fixture.h"

#include <QClipboard>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Texts longer than a line edit holds by default: none is cut without a word.
class TestLongTexts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void edits_past_the_input_limit_are_refused_data();
    void edits_past_the_input_limit_are_refused();
    void long_translation_is_shown_and_saved_whole();
    void translation_past_the_output_limit_is_refused();

private:
    QLineEdit *edit(const char *name) { return m_fixture.find<QLineEdit>(name); }
    QPushButton *button(const char *name) { return m_fixture.find<QPushButton>(name); }

    WindowFixture m_fixture;
    std::shared_ptr<FakeTranslationState> m_translation;
};

namespace {

// The refusal text in kRefused spells this number out and the output limit is tested as four times
// it, so a change here needs both Italian messages changed too.
constexpr int kInputLimit = 100000;

// Words and sentences, so chunks are cut where the service would want them.
QString prose(int size)
{
    QString text;
    // Adds whole sentences until size is reached, then cuts back to exactly size: for 20, two
    // sentences of 17 characters make 34, cut to "Parola numero 0. Par".
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("Parola numero ") + QString::number(i) + QStringLiteral(". ");
    text.truncate(size);
    return text;
}

const QString kRefused = QStringLiteral(
    "Il campo di testo accetta al massimo 100.000 caratteri: il testo non è stato inserito.");

} // namespace

void TestLongTexts::init()
{
    m_translation = std::make_shared<FakeTranslationState>();
    // Upper case keeps the length of this text and doesn't depend on where it is cut, so the
    // joined answers can be compared with the whole text in upper case.
    m_translation->answer = [](const QString &text, int) {
        return TranslationResult(text.toUpper());
    };
    QVERIFY(m_fixture.start(fake_services(true, m_translation)));
}

void TestLongTexts::cleanup()
{
    m_fixture.stop();
}

void TestLongTexts::edits_past_the_input_limit_are_refused_data()
{
    QTest::addColumn<int>("before");    // length of the text already there
    QTest::addColumn<QString>("paste"); // null: type one letter instead
    QTest::addColumn<bool>("refused");

    QTest::newRow("paste that fits exactly") << kInputLimit - 5 << QStringLiteral("12345") << false;
    QTest::newRow("paste one over") << kInputLimit - 5 << QStringLiteral("123456") << true;
    QTest::newRow("paste far over") << 10 << prose(3 * kInputLimit) << true;
    // A null string picks typing in the test, so this row presses one key at 100,000 characters.
    QTest::newRow("typing at the limit") << kInputLimit << QString() << true;
    QTest::newRow("typing under the limit") << kInputLimit - 1 << QString() << false;
}

void TestLongTexts::edits_past_the_input_limit_are_refused()
{
    QFETCH(int, before);
    QFETCH(QString, paste);
    QFETCH(bool, refused);

    QLineEdit *input = edit("input_text");
    const QString start(before, u'x');
    input->setText(start);
    input->setFocus();
    // Ready before the edit, since the edit itself brings up the box.
    auto box = answer_message_box();
    if (paste.isNull()) {
        QTest::keyClick(input, Qt::Key_A);
    } else {
        QGuiApplication::clipboard()->setText(paste);
        input->paste();
    }

    if (refused) {
        QTRY_VERIFY(box->seen);
        QCOMPARE(box->title, QStringLiteral("Errore"));
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->text, kRefused);
        QCOMPARE(input->text(), start);    // nothing of it went in
        QCoreApplication::processEvents(); // a second box would be queued by now
        QCOMPARE(box->count, 1);
    } else {
        QCOMPARE(input->text(), start + (paste.isNull() ? QStringLiteral("a") : paste));
        QCoreApplication::processEvents(); // a refusal's box would be queued by now
        QVERIFY(!box->seen);
    }
}

void TestLongTexts::long_translation_is_shown_and_saved_whole()
{
    const QString text = prose(kInputLimit);
    edit("input_text")->setText(text);
    QCOMPARE(edit("input_text")->text(), text);
    button("translate_button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button("translate_button")->isEnabled(), 20000);
    // At least 20 calls for 100,000 characters: the text went out in pieces averaging about 5,000
    // or fewer, so the output below was joined from them.
    QVERIFY(m_translation->calls().size() >= 20);
    QCOMPARE(edit("output_text")->text(), text.toUpper());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("traduzione.txt"));
    QString info;
    // Saving opens two modals in turn: the prompt gets the path, then the message box gives up its
    // text, which the wait below compares.
    ModalAnswer answer([&](QWidget *w) {
        if (auto *prompt = qobject_cast<QInputDialog *>(w)) {
            prompt->setTextValue(path);
            prompt->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            info = box->text();
            box->accept();
        }
    });
    button("save_button")->click();
    QTRY_COMPARE(info, QStringLiteral("Il file è stato salvato come ") + path);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), text.toUpper());
}

void TestLongTexts::translation_past_the_output_limit_is_refused()
{
    edit("output_text")->setText(QStringLiteral("precedente"));
    // Replaces the answer after the window has started, which works because the window's services
    // share this state. It gives 4 * 100,000 + 1 = 400,001 characters, one too many.
    m_translation->answer = [](const QString &, int) {
        return TranslationResult(QString(4 * kInputLimit + 1, u'y'));
    };
    edit("input_text")->setText(QStringLiteral("ciao"));
    auto box = answer_message_box();
    button("translate_button")->click();
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral("Errore di traduzione"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->text, QStringLiteral("Errore di traduzione: la traduzione contiene 400.001 "
                                       "caratteri, più dei 400.000 che il campo del testo tradotto "
                                       "può mostrare."));
    QCOMPARE(edit("output_text")->text(), QStringLiteral("precedente"));
    QTRY_VERIFY(button("translate_button")->isEnabled());
}

QTEST_MAIN(TestLongTexts)
#include "tst_long_texts.moc"
