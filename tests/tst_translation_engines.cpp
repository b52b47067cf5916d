/*
 * Drives the real main window through its buttons and fields while a local fake server answers for
 * the engine in use. Before each test a server is started, a client factory pointing at it is
 * handed to the window, and the window is opened; afterwards the window is stopped before the
 * server goes. The fake answers wrap the text they received in < and >, so the output field shows
 * exactly what was sent. The tests hold, release or fail answers to watch progress, the busy state
 * and error messages. Every test runs once per engine.
 */
#include "app/main_window.h"
#include "app/services.h"
#include "support/fake_libretranslate.h"
#include "support/fake_services.h"
#include "support/modal.h"
#include "support/window_fixture.h"
#include "translation/google_translate_client.h"
#include "translation/libretranslate_client.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

// The window's translation command over each real engine, against a loopback
// server of that engine: the same window, whichever engine is set.
class TestTranslationEngines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void translation_fills_output_and_bar();
    void codes_reach_the_server();
    void chunks_progress_and_busy_rule();
    void failure_keeps_output_and_bar();
    void unserved_language_is_refused_before_any_text();

private:
    // One engine's server, as the window's tests need it.
    struct Engine {
        QString name;
        // After init exactly one of the two pointers is set, and the other methods tell the
        // engines apart by testing google. Between cleanup and the next init both are null, so
        // server() must not be called then.
        std::unique_ptr<FakeHttpServer> google; // keyless endpoint
        std::unique_ptr<FakeLibreTranslate> libre;
        bool hold = false;
        bool failing = false;

        FakeHttpServer &server() { return google ? *google : libre->server; }
        QList<HttpRequest> translations() const
        {
            // The LibreTranslate server is also asked for its languages, so only its translation
            // requests are counted. The Google one receives nothing else from these tests.
            return google ? google->requests() : libre->translate_requests();
        }
        // Source and target codes as the server got them in request i.
        std::pair<QString, QString> codes(int i) const
        {
            const HttpRequest request = translations().at(i);
            if (!google)
                return {FakeLibreTranslate::field(request, "source"),
                        FakeLibreTranslate::field(request, "target")};
            // The request target is still percent-encoded, so it is parsed as an encoded URL
            // before the query is read.
            const QUrlQuery query(QUrl::fromEncoded(request.target).query());
            return {query.queryItemValue("sl"), query.queryItemValue("tl")};
        }
        // The Google handler reads this flag for each request, while the LibreTranslate fake has a
        // flag of its own that must be set along with it.
        void set_hold(bool on)
        {
            hold = on;
            if (libre)
                libre->hold = on;
        }
        // Each engine fails in its own way: Google answers with a 429 block page, and
        // LibreTranslate starts to require a key that the client was built without.
        void fail()
        {
            failing = true;
            if (libre)
                libre->required_key = "chiave-del-server";
        }
        QString failure_reason() const
        {
            return google ? QStringLiteral(
                                "il servizio gratuito di Google Traduttore ha rifiutato per ora "
                                "le richieste da questo computer (HTTP 429). Lo evita una chiave "
                                "di Google Cloud Translation impostata in "
                                "TRADUTTORE_TRANSLATE_KEY, oppure il motore LibreTranslate "
                                "(TRADUTTORE_TRANSLATE_ENGINE=libretranslate).")
                          : QStringLiteral("il server LibreTranslate chiede una chiave (HTTP "
                                           "403): impostala in TRADUTTORE_LIBRETRANSLATE_KEY. "
                                           "Risposta del server: Invalid API key");
        }
    };

    QPushButton *button(const char *name) { return m_window->findChild<QPushButton *>(name); }
    QLineEdit *edit(const char *name) { return m_window->findChild<QLineEdit *>(name); }
    QProgressBar *bar() { return m_window->findChild<QProgressBar *>(); }
    void choose(const char *button_name, const QString &lang);
    void translate_and_wait(const QString &text);
    Services services();

    // Members are destroyed in reverse order, so the fixture goes before the servers its window
    // may still be talking to. The window pointer comes from the fixture and is not deleted here.
    Engine m_engine;
    WindowFixture m_fixture;
    MainWindow *m_window = nullptr;
};

// Global data: Qt Test repeats all the tests of the class for each row, so a new engine needs a
// row here and a branch in init() and services().
void TestTranslationEngines::initTestCase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("google") << QStringLiteral("google");
    QTest::newRow("libretranslate") << QStringLiteral("libretranslate");
}

// The server must already exist, as its URL is copied into the settings. The factories capture
// settings and memory by value, so they stay valid after this method returns.
Services TestTranslationEngines::services()
{
    Services s = no_services();
    if (m_engine.google) {
        TranslateSettings settings;
        settings.url = m_engine.google->url(QStringLiteral("/translate_a/single"));
        // Created outside the factory, so every client it makes shares the same memory instead of
        // starting afresh.
        const auto memory = std::make_shared<WebClientMemory>();
        s.translation_client = [settings, memory]() -> std::unique_ptr<TranslationClient> {
            return std::make_unique<GoogleTranslateClient>(settings, translation_limits(), memory);
        };
    } else {
        // The second field, the key, is left empty, which is why requiring one on the server makes
        // the translation fail.
        const LibreTranslateSettings settings{m_engine.libre->url(), {}};
        const auto memory = std::make_shared<LibreLanguageMemory>();
        s.translation_client = [settings, memory]() -> std::unique_ptr<TranslationClient> {
            return std::make_unique<LibreTranslateClient>(settings, translation_limits(), memory);
        };
    }
    return s;
}

void TestTranslationEngines::init()
{
    QFETCH_GLOBAL(QString, engine);
    m_engine = Engine{};
    m_engine.name = engine;
    if (engine == u"google") {
        // The handler looks at the engine's flags when a request arrives, not when the server is
        // made, so a test can switch to holding or failing midway.
        m_engine.google = std::make_unique<FakeHttpServer>([this](const HttpRequest &request) {
            if (m_engine.failing)
                return fake_google::block_page(429);
            HttpResponse answer =
                fake_google::web_translation({u'<' + fake_google::web_text(request) + u'>'});
            answer.held = m_engine.hold;
            return answer;
        });
    } else {
        m_engine.libre = std::make_unique<FakeLibreTranslate>();
        // Hawaiian is left out on purpose: the test of the refused language depends on it. The
        // Chinese and Hebrew codes are needed by the test of the codes.
        m_engine.libre->languages = {"en", "it", "fr", "zh", "zt", "he"};
    }
    QVERIFY(m_fixture.start(services()));
    m_window = m_fixture.window();
}

void TestTranslationEngines::cleanup()
{
    // Holding is switched off first so that no later answer gets stuck, then the waiting ones are
    // let go, so the window isn't stopped on a request that can't finish. The engine is replaced
    // last, which destroys its server.
    m_engine.set_hold(false);
    m_engine.server().release_held();
    m_fixture.stop();
    m_engine = Engine{};
}

void TestTranslationEngines::choose(const char *button_name, const QString &lang)
{
    // The answer is prepared before the click, because the modal dialog can keep click() from
    // returning until it is closed.
    ModalAnswer answer([lang](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        if (!dialog)
            return;
        dialog->setTextValue(lang);
        dialog->accept();
    });
    button(button_name)->click();
    // On failure this leaves only the helper, not the test that called it; the test is still
    // recorded as failed.
    QVERIFY(answer.ran());
}

void TestTranslationEngines::translate_and_wait(const QString &text)
{
    edit("input_text")->setText(text);
    button("translate_button")->click();
    // The button is disabled while a job runs, so its coming back marks the end. This relies on
    // the click disabling it at once, or the wait would pass before the job began.
    QTRY_VERIFY_WITH_TIMEOUT(button("translate_button")->isEnabled(), 15000);
}

void TestTranslationEngines::translation_fills_output_and_bar()
{
    translate_and_wait(QStringLiteral("  ciao  "));
    // The blanks around the word have to survive the whole trip, so neither the window nor the
    // client may trim the text.
    QCOMPARE(edit("output_text")->text(), QStringLiteral("<  ciao  >"));
    QVERIFY(bar());
    QCOMPARE(bar()->value(), 100);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestTranslationEngines::codes_reach_the_server()
{
    choose("lang_from_combo", QStringLiteral("cinese (semplificato)"));
    choose("lang_to_combo", QStringLiteral("ebraico"));
    translate_and_wait(QStringLiteral("ciao"));
    QCOMPARE(edit("output_text")->text(), QStringLiteral("<ciao>"));
    QCOMPARE(m_engine.translations().size(), 1);
    // The same two catalogue languages need different codes for each engine: Hebrew is iw for
    // Google and he for LibreTranslate.
    const auto expected = m_engine.google ? std::pair<QString, QString>{"zh-CN", "iw"}
                                          : std::pair<QString, QString>{"zh", "he"};
    QCOMPARE(m_engine.codes(0), expected);
}

void TestTranslationEngines::chunks_progress_and_busy_rule()
{
    m_engine.set_hold(true);
    // 15000 characters make three chunks of 5000. With answers held, one waiting request at a time
    // shows that the chunks go out in sequence.
    edit("input_text")->setText(QString(15000, 'a'));
    button("translate_button")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_engine.server().held(), 1, 15000);
    QCOMPARE(bar()->value(), 0);

    // Alt+T while the job runs starts nothing and shows nothing.
    QVERIFY(m_fixture.activate());
    // The new text must not leak into the running job: the output checked at the end is still made
    // of the first text.
    edit("input_text")->setText(QStringLiteral("due"));
    QTest::keyClick(edit("input_text"), Qt::Key_T, Qt::AltModifier);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!button("translate_button")->isEnabled());

    QList<int> seen;
    for (int chunk = 1; chunk <= 3; ++chunk) {
        // Each round waits for the next chunk to be held before letting it go, so the bar can be
        // read between chunks.
        QTRY_COMPARE_WITH_TIMEOUT(m_engine.server().held(), 1, 15000);
        m_engine.server().release_held();
        // Whole percentages rounded down: 1 of 3 gives 33, 2 of 3 gives 66, and the last gives
        // 100.
        const int expected = chunk == 1 ? 33 : chunk == 2 ? 66 : 100;
        QTRY_COMPARE_WITH_TIMEOUT(bar()->value(), expected, 15000);
        seen.append(bar()->value());
    }
    QTRY_VERIFY_WITH_TIMEOUT(button("translate_button")->isEnabled(), 15000);
    QCOMPARE(seen, (QList<int>{33, 66, 100}));
    const QString chunk = u'<' + QString(5000, 'a') + u'>';
    QCOMPARE(edit("output_text")->text(), chunk + chunk + chunk);
    QCOMPARE(m_engine.translations().size(), 3);
}

void TestTranslationEngines::failure_keeps_output_and_bar()
{
    // A first success leaves text in the output and the bar at 100, so the checks at the end can
    // tell a kept output and a reset bar from untouched ones.
    translate_and_wait(QStringLiteral("prima"));
    QCOMPARE(edit("output_text")->text(), QStringLiteral("<prima>"));

    m_engine.fail();
    edit("input_text")->setText(QStringLiteral("seconda"));
    // Set up before the click, so that it is ready to record and close the error box when that
    // appears.
    auto box = answer_message_box(QMessageBox::Ok);
    button("translate_button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(box->seen, 15000);
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->title, QStringLiteral("Errore di traduzione"));
    QCOMPARE(box->text, QStringLiteral("Errore di traduzione: ") + m_engine.failure_reason());
    QTRY_VERIFY(button("translate_button")->isEnabled());
    QCOMPARE(edit("output_text")->text(), QStringLiteral("<prima>"));
    QCOMPARE(bar()->value(), 0);
}

void TestTranslationEngines::unserved_language_is_refused_before_any_text()
{
    if (m_engine.google)
        QSKIP("Google's service serves every language of the catalogue");
    choose("lang_to_combo", QStringLiteral("hawaiiano"));
    edit("input_text")->setText(QStringLiteral("un testo che non deve partire"));
    auto box = answer_message_box(QMessageBox::Ok);
    button("translate_button")->click();
    QTRY_VERIFY_WITH_TIMEOUT(box->seen, 15000);
    QCOMPARE(box->title, QStringLiteral("Errore di traduzione"));
    QCOMPARE(box->text, QStringLiteral("Errore di traduzione: il server LibreTranslate non offre "
                                       "la lingua \"hawaiiano\"."));
    QTRY_VERIFY(button("translate_button")->isEnabled());
    // The refusal has to come from the language list alone: one request for the list, and none
    // carrying the user's text.
    QVERIFY(m_engine.translations().isEmpty());
    QCOMPARE(m_engine.libre->language_requests(), 1);
}

// The tests use widgets, so a full application object is needed here.
QTEST_MAIN(TestTranslationEngines)
#include "tst_translation_engines.moc"
