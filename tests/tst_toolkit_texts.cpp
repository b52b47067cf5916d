#include "app/main_window.h"
#include "app/toolkit_translation.h"
#include "support/fake_services.h"
#include "support/modal.h"
#include "support/window_fixture.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QStringList button_texts(QWidget *dialog)
{
    QStringList texts;
    if (auto *box = dialog->findChild<QDialogButtonBox *>()) {
        for (QAbstractButton *button : box->buttons())
            texts << button->text();
    }
    texts.sort();
    return texts;
}

} // namespace

class TestToolkitTexts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void toolkit_texts_are_italian();

private:
    WindowFixture m_fixture;
};

void TestToolkitTexts::initTestCase()
{
    QVERIFY2(install_toolkit_translation(*qApp), "Qt's Italian catalogue qtbase_it is missing");
}

void TestToolkitTexts::init()
{
    QVERIFY(m_fixture.start(fake_services(true, std::make_shared<FakeTranslationState>())));
}

void TestToolkitTexts::cleanup()
{
    m_fixture.stop();
}

// Qt's own dialogs speak Italian; the program's texts on them stay its own.
void TestToolkitTexts::toolkit_texts_are_italian()
{
    QString chooser_title;
    QStringList chooser_buttons;
    QStringList chooser_labels;
    {
        ModalAnswer answer([&](QWidget *dialog) {
            chooser_title = dialog->windowTitle();
            chooser_buttons = button_texts(dialog);
            for (QLabel *label : dialog->findChildren<QLabel *>())
                chooser_labels << label->text();
        });
        m_fixture.find<QPushButton>("load_file_button")->click();
        QVERIFY(answer.ran());
    }
    QCOMPARE(chooser_title, QStringLiteral("Seleziona file di testo"));
    QCOMPARE(chooser_buttons, (QStringList{QStringLiteral("&Apri"), QStringLiteral("Annulla")}));
    chooser_labels.sort();
    QCOMPARE(chooser_labels,
             (QStringList{QStringLiteral("&Nome del file:"), QStringLiteral("Cerca in:"),
                          QStringLiteral("File di tipo:")}));

    m_fixture.find<QLineEdit>("output_text")->setText(QStringLiteral("ciao"));
    QString prompt_title;
    QString prompt_label;
    QStringList prompt_buttons;
    {
        ModalAnswer answer([&](QWidget *dialog) {
            auto *prompt = qobject_cast<QInputDialog *>(dialog);
            QVERIFY(prompt);
            prompt_title = prompt->windowTitle();
            prompt_label = prompt->labelText();
            prompt_buttons = button_texts(prompt);
        });
        m_fixture.find<QPushButton>("save_button")->click();
        QVERIFY(answer.ran());
    }
    QCOMPARE(prompt_title, QStringLiteral("Salva traduzione"));
    QCOMPARE(prompt_label, QStringLiteral("Nome file:"));
    QCOMPARE(prompt_buttons, (QStringList{QStringLiteral("Annulla"), QStringLiteral("OK")}));
}

QTEST_MAIN(TestToolkitTexts)
#include "tst_toolkit_texts.moc"
