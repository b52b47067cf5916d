/*
 * Opens the main window with faked translation and the real recognizer, on a system without audio
 * input, and checks that a click on the dictation button ends in one critical error box, after
 * which the button is back in its idle state.
 */
#include "app/main_window.h"
#include "app/real_services.h"
#include "app/services.h"
#include "support/fake_services.h"
#include "support/modal.h"

#include <QPushButton>
#include <QtTest>

// Dictation on a system with no audio input at all (run with no audio server).
class TestDictationNoMicrophone : public QObject {
    Q_OBJECT

private slots:
    void ends_in_the_error_box_and_idle();
};

void TestDictationNoMicrophone::ends_in_the_error_box_and_idle()
{
    // A missing key fails the job before it tries the microphone, so one is set here to get as far
    // as the error under test.
    qputenv("TRADUTTORE_SPEECH_KEY", "chiave");
    qputenv("TRADUTTORE_SPEECH_URL", "http://127.0.0.1:9/v1/speech:recognize");
    Services services = fake_services(true, std::make_shared<FakeTranslationState>());
    services.speech_recognizer = real_services().speech_recognizer;
    ScopedServices scoped(services);

    MainWindow window;
    window.show();
    auto *button = window.findChild<QPushButton *>("voice_input_button");
    auto box = answer_message_box();
    button->click();
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral("Errore riconoscimento vocale"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->text, QStringLiteral("Errore: nessun microfono disponibile nel sistema."));
    QTRY_VERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Parla (Riconoscimento Vocale)"));
}

QTEST_MAIN(TestDictationNoMicrophone)
#include "tst_dictation_no_microphone.moc"
