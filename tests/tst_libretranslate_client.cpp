/*
 * Runs the LibreTranslate client against a fake server and checks both what is sent and the
 * message that comes back. A typical test sets the fake's fields, builds a client with
 * client_for(), calls translate(), flattens the result with outcome() and then counts or reads the
 * requests the fake recorded. The client asks for the served languages before it posts a text, and
 * keeps the list in a LibreLanguageMemory, so the expected counts depend on which clients share
 * one. Two tests go further out: one runs whole TranslationThread jobs, the other lets the
 * environment choose the engine.
 */
#include "app/services.h"
#include "support/fake_libretranslate.h"
#include "translation/google_translate_client.h"
#include "translation/libretranslate_client.h"
#include "translation/translation_factory.h"
#include "translation/translation_thread.h"

#include <QTcpServer>
#include <QtTest>

// The LibreTranslate engine against a loopback server that answers, and
// fails, as LibreTranslate does.
class TestLibreTranslateClient : public QObject {
    Q_OBJECT

private slots:
    void request_carries_fields_and_key_only_in_the_form_data();
    void request_carries_fields_and_key_only_in_the_form();
    void codes_data();
    void codes();
    void unserved_language_is_refused_before_any_text_data();
    void unserved_language_is_refused_before_any_text();
    void languages_asked_once_and_chunks_share_a_connection();
    void languages_failure_is_reported_and_asked_again();
    void failures_data();
    void failures();
    void settings_problems_data();
    void settings_problems();
    void engine_setting_data();
    void engine_setting();
};

// Lets failures_data() use HttpResponse as a column type. The macro specializes a Qt template, so
// it has to stay outside the anonymous namespace below.
Q_DECLARE_METATYPE(HttpResponse)

namespace {

HttpLimits test_limits()
{
    HttpLimits limits;
    // 65536 bytes, quoted as "64 KiB" in the message the "endless answer" row expects, so the two
    // change together. The long error row stays under it with about 60,500 bytes, and therefore
    // tests the shortening of the message and not this limit.
    limits.max_body_bytes = 64 * 1024;
    limits.inactivity_ms = 3000;
    limits.deadline_ms = 6000;
    return limits;
}

// Each call makes a new language memory, so a list learned by one client never reaches another and
// request counts start from zero knowledge. The fake has to outlive the use of the client, which
// knows only its address.
std::unique_ptr<LibreTranslateClient> client_for(const FakeLibreTranslate &fake,
                                                 const QByteArray &key = {})
{
    return std::make_unique<LibreTranslateClient>(LibreTranslateSettings{fake.url(), key},
                                                  test_limits(),
                                                  std::make_shared<LibreLanguageMemory>());
}

// Folds success and failure into one string, so a failed comparison prints the error message
// itself. The prefix keeps a translation from being mistaken for an error with the same words.
QString outcome(const TranslationResult &reply)
{
    return reply ? QStringLiteral("tradotto: ") + *reply : reply.message();
}

} // namespace

void TestLibreTranslateClient::request_carries_fields_and_key_only_in_the_form_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("with a key") << QByteArray("9b2f-chiave_A");
    QTest::newRow("without a key") << QByteArray();
}

void TestLibreTranslateClient::request_carries_fields_and_key_only_in_the_form()
{
    QFETCH(QByteArray, key);
    FakeLibreTranslate fake;
    fake.required_key = key;
    // Characters that a wrong form encoding would change: a bare & would end the field, a bare +
    // would decode to a blank, an unescaped %20 would turn into one, and è and the emoji need
    // UTF-8. The blanks at both ends show any trimming.
    const QString text = QStringLiteral(" a&b=c+d %20 è 😀 ");
    const TranslationResult reply = client_for(fake, key)->translate(text, "it", "en");
    // The fake's default translation is the text it received between < and >, so this also proves
    // that the text survived the way there and back.
    QCOMPARE(outcome(reply), QStringLiteral("tradotto: <") + text + u'>');

    QCOMPARE(fake.language_requests(), 1);
    // The language list comes first, because the codes to send are chosen from it.
    QCOMPARE(fake.server.requests().first().target, QByteArray("/languages"));
    const QList<HttpRequest> sent = fake.translate_requests();
    QCOMPARE(sent.size(), 1);
    const HttpRequest &request = sent.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    QCOMPARE(FakeLibreTranslate::field(request, "q"), text);
    QCOMPARE(FakeLibreTranslate::field(request, "source"), QStringLiteral("it"));
    QCOMPARE(FakeLibreTranslate::field(request, "target"), QStringLiteral("en"));
    QCOMPARE(FakeLibreTranslate::field(request, "format"), QStringLiteral("text"));
    QCOMPARE(FakeLibreTranslate::field(request, "api_key").toLatin1(), key);
    // Without a key the field must be left out altogether, not sent with an empty value.
    QCOMPARE(request.body.contains("api_key"), !key.isEmpty());
    // Goes over the /languages request too. "chiave" is a part of the test key made of plain
    // letters, which percent-encoding would leave readable in a target.
    for (const HttpRequest &any : fake.server.requests()) {
        QVERIFY(!any.target.contains("chiave"));
        for (const QByteArray &value : any.headers)
            QVERIFY(!value.contains("chiave"));
    }
}

void TestLibreTranslateClient::codes_data()
{
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("source"); // as sent
    QTest::addColumn<QString>("target");

    // Two servers that spell the same languages differently. The client has to pick the spelling
    // from the served list: the catalogue's "no" goes out as "nb" to the first and as "no" to the
    // second.
    const QStringList older{"en", "it", "zh", "zt", "he", "jv", "nb", "tl", "pt"};
    const QStringList newer{"en", "it", "zh-Hans", "zh-Hant", "he", "no", "fil", "pt-BR"};
    QTest::newRow("same code") << older << "it"
                               << "en"
                               << "it"
                               << "en";
    // Trace: the catalogue's zh-cn is not in the older list under that name, but "zh" is, so "zh"
    // is sent; the newer list has "zh-Hans" instead.
    QTest::newRow("simplified Chinese, older server") << older << "zh-cn"
                                                      << "it"
                                                      << "zh"
                                                      << "it";
    QTest::newRow("traditional Chinese, older server") << older << "it"
                                                       << "zh-tw"
                                                       << "it"
                                                       << "zt";
    QTest::newRow("simplified Chinese, newer server") << newer << "zh-cn"
                                                      << "en"
                                                      << "zh-Hans"
                                                      << "en";
    QTest::newRow("traditional Chinese, newer server") << newer << "en"
                                                       << "zh-tw"
                                                       << "en"
                                                       << "zh-Hant";
    QTest::newRow("Hebrew") << older << "iw"
                            << "it"
                            << "he"
                            << "it";
    QTest::newRow("Javanese") << older << "it"
                              << "jw"
                              << "it"
                              << "jv";
    QTest::newRow("Norwegian as Bokmål") << older << "no"
                                         << "en"
                                         << "nb"
                                         << "en";
    QTest::newRow("Norwegian as no") << newer << "no"
                                     << "en"
                                     << "no"
                                     << "en";
    QTest::newRow("Filipino") << newer << "tl"
                              << "en"
                              << "fil"
                              << "en";
    QTest::newRow("Portuguese of Brazil") << newer << "pt"
                                          << "it"
                                          << "pt-BR"
                                          << "it";
    // Equal languages are no shortcut: the text is still sent, and the fake's answer is what comes
    // back.
    QTest::newRow("source and target the same") << older << "it"
                                                << "it"
                                                << "it"
                                                << "it";
}

void TestLibreTranslateClient::codes()
{
    QFETCH(QStringList, served);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, source);
    QFETCH(QString, target);
    FakeLibreTranslate fake;
    fake.languages = served;
    const TranslationResult reply = client_for(fake)->translate(QStringLiteral("ciao"), from, to);
    QCOMPARE(outcome(reply), QStringLiteral("tradotto: <ciao>"));
    const QList<HttpRequest> sent = fake.translate_requests();
    // The fake answers whatever codes it gets in this test's success path, so the fields of the
    // single request are what tells a right mapping from a wrong one.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(FakeLibreTranslate::field(sent.first(), "source"), source);
    QCOMPARE(FakeLibreTranslate::field(sent.first(), "target"), target);
}

void TestLibreTranslateClient::unserved_language_is_refused_before_any_text_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reason");
    // The message names the language as the catalogue does, "hawaiiano" for haw, and does not show
    // the code.
    QTest::newRow("target") << "it"
                            << "haw"
                            << "il server LibreTranslate non offre la lingua \"hawaiiano\".";
    QTest::newRow("source") << "eo"
                            << "it"
                            << "il server LibreTranslate non offre la lingua \"esperanto\".";
    QTest::newRow("Chinese on a server without it")
        << "zh-cn"
        << "it"
        << "il server LibreTranslate non offre la lingua \"cinese (semplificato)\".";
}

void TestLibreTranslateClient::unserved_language_is_refused_before_any_text()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, reason);
    FakeLibreTranslate fake;
    fake.languages = {"en", "it", "fr"};
    const auto client = client_for(fake);
    QCOMPARE(outcome(client->translate(QStringLiteral("testo"), from, to)), reason);
    // The same client again: the refusal must come from the remembered list, which is why one
    // language request is expected for two calls.
    QCOMPARE(outcome(client->translate(QStringLiteral("ancora"), from, to)), reason);
    QCOMPARE(fake.language_requests(), 1);
    QVERIFY(fake.translate_requests().isEmpty());
}

void TestLibreTranslateClient::languages_asked_once_and_chunks_share_a_connection()
{
    FakeLibreTranslate fake;
    // Answers with the length of the piece it was given, so the joined result shows where the text
    // was cut and in which order the pieces were put together.
    fake.translation = [](const QString &q) { return QString::number(q.size()) + u';'; };
    const LibreTranslateSettings settings{fake.url(), {}};
    // Made outside the lambda, so each client the lambda builds gets the same memory. Made inside,
    // it would be empty for the second job and the languages would be asked for twice.
    const auto memory = std::make_shared<LibreLanguageMemory>();
    Services services;
    services.translation_client = [settings, memory] {
        return std::make_unique<LibreTranslateClient>(settings, translation_limits(), memory);
    };
    ScopedServices scoped(services);

    for (int job_number = 1; job_number <= 2; ++job_number) {
        // 12000 letters without a blank are cut at 5000, giving 5000 + 5000 + 2000: three requests
        // and three progress signals, the last at 100.
        TranslationThread job(QString(12000, 'a'), "it", "en");
        QSignalSpy progress(&job, &TranslationThread::progress);
        QSignalSpy result(&job, &TranslationThread::result);
        job.start();
        QVERIFY(result.wait(10000));
        // The result can arrive before the thread's run() has returned, and a QThread must not be
        // destroyed while it is running, as job would be at the end of this pass.
        QVERIFY(job.wait(5000));
        QCOMPARE(result.first().first().toString(), QStringLiteral("5000;5000;2000;"));
        QCOMPARE(progress.size(), 3);
        QCOMPARE(progress.last().first().toInt(), 100);
    }
    QCOMPARE(fake.language_requests(), 1); // once per run
    // Two jobs of three pieces each.
    QCOMPARE(fake.translate_requests().size(), 6);
    // Seven requests in all went over these two connections: the language list and three pieces in
    // the first job, three pieces in the second.
    QCOMPARE(fake.server.connections(), 2); // one per job
}

void TestLibreTranslateClient::languages_failure_is_reported_and_asked_again()
{
    FakeLibreTranslate fake;
    fake.languages_status = 500;
    const auto client = client_for(fake);
    QCOMPARE(outcome(client->translate(QStringLiteral("ciao"), "it", "en")),
             QStringLiteral("il server LibreTranslate ha avuto un errore interno (HTTP 500). "
                            "Risposta del server: Internal Server Error"));
    // Only the server changes; the client and its memory stay the same. A failed answer that had
    // been remembered as a list would make the next call fail or skip the question.
    fake.languages_status = 200;
    QCOMPARE(outcome(client->translate(QStringLiteral("ciao"), "it", "en")),
             QStringLiteral("tradotto: <ciao>"));
    QCOMPARE(fake.language_requests(), 2);
}

// The first three columns shape the fake's own behaviour: the key it demands, the key the client
// has, and the request limit, where -1 lets the request through. An answer with a status other
// than 0 replaces that behaviour.
void TestLibreTranslateClient::failures_data()
{
    QTest::addColumn<QByteArray>("required_key"); // the server's
    QTest::addColumn<QByteArray>("key");          // the setting's
    QTest::addColumn<int>("per_minute");
    QTest::addColumn<HttpResponse>("answer"); // status 0: the fake's own
    QTest::addColumn<QString>("reason");

    const HttpResponse own{0, {}};
    // This row and the next get the same 403 with the same server text. What differs is whether
    // the client had a key: without one the user is told to set it, with one to check it.
    QTest::newRow("server needs a key, none set")
        << QByteArray("segreta") << QByteArray() << -1 << own
        << "il server LibreTranslate chiede una chiave (HTTP 403): impostala in "
           "TRADUTTORE_LIBRETRANSLATE_KEY. Risposta del server: Invalid API key";
    QTest::newRow("wrong key") << QByteArray("segreta") << QByteArray("sbagliata") << -1 << own
                               << "il server LibreTranslate non accetta la chiave impostata in "
                                  "TRADUTTORE_LIBRETRANSLATE_KEY (HTTP 403): controllala con chi "
                                  "gestisce il server. Risposta del server: Invalid API key";
    // A limit of 0 refuses the very first request, so no earlier traffic is needed to reach the
    // 429.
    QTest::newRow("Slowdown") << QByteArray() << QByteArray() << 0 << own
                              << "il server LibreTranslate limita il numero di richieste (HTTP "
                                 "429): aspetta un minuto prima di tradurre ancora, oppure chiedi "
                                 "una chiave a chi gestisce il server. Risposta del server: "
                                 "Slowdown: 0 per 1 minute";
    QTest::newRow("unsupported after all")
        << QByteArray() << QByteArray() << -1
        << HttpResponse{400, R"({"error":"en is not supported"})"}
        << "il server LibreTranslate ha rifiutato la richiesta (HTTP 400). Risposta del server: "
           "en is not supported";
    QTest::newRow("500") << QByteArray() << QByteArray() << -1
                         << HttpResponse{500, R"({"error":"Cannot translate text: boom"})"}
                         << "il server LibreTranslate ha avuto un errore interno (HTTP 500). "
                            "Risposta del server: Cannot translate text: boom";
    // Its start, before the letter whose accent straddles the limit, and "…".
    QTest::newRow("a long error, cut")
        << QByteArray() << QByteArray() << -1
        << HttpResponse{400, R"({"error":")" + QByteArray(499, 'a') + "e\xCC\x81" +
                                 QByteArray(60'000, 'b') + R"("})"}
        << "il server LibreTranslate ha rifiutato la richiesta (HTTP 400). Risposta del server: " +
               QString(499, u'a') + u'…';
    // An HTML page is not the server's JSON error, so the expected message stops at the status and
    // quotes nothing from the body.
    HttpResponse proxy{502, "<html><body>Bad Gateway</body></html>"};
    proxy.content_type = "text/html";
    QTest::newRow("a proxy's page") << QByteArray() << QByteArray() << -1 << proxy
                                    << "il server LibreTranslate ha risposto con l'errore HTTP "
                                       "502.";
    // Status 200 alone is no success: this row and the next two have a missing field, a body that
    // is not JSON, and an empty translation of a text that was not empty.
    QTest::newRow("200 without a translation")
        << QByteArray() << QByteArray() << -1 << HttpResponse{200, R"({"detectedLanguage":{}})"}
        << "il server LibreTranslate ha dato una risposta non valida (testo tradotto mancante).";
    QTest::newRow("200 not JSON")
        << QByteArray() << QByteArray() << -1 << HttpResponse{200, "ok"}
        << "il server LibreTranslate ha dato una risposta non valida (JSON non leggibile).";
    QTest::newRow("empty translation of a text")
        << QByteArray() << QByteArray() << -1 << HttpResponse{200, R"({"translatedText":""})"}
        << "il server LibreTranslate ha dato una risposta non valida (nessun testo tradotto).";
    // A 307 keeps the method and the body, so following it would hand the user's text to another
    // host. The client stops and names that host instead.
    QTest::newRow("redirect to another server")
        << QByteArray() << QByteArray() << -1
        << fake_google::redirect(307, QUrl("http://127.0.0.2:9/translate"))
        << "il servizio ha rimandato la richiesta a un altro server (127.0.0.2); la richiesta "
           "non è stata seguita.";
    // Opens a JSON string that never ends. The client must give up at the body limit, because
    // waiting for the end of the answer would last until a time limit.
    HttpResponse endless{200, "{\"translatedText\":\""};
    endless.tail = HttpResponse::Tail::Stream;
    // With no length announced, the client cannot refuse from the headers and has to count the
    // bytes as they come.
    endless.content_length = HttpResponse::kNoLength;
    QTest::newRow("endless answer")
        << QByteArray() << QByteArray() << -1 << endless
        << "la risposta del servizio supera 64 KiB: nessuna risposta vera è così grande.";
}

void TestLibreTranslateClient::failures()
{
    QFETCH(QByteArray, required_key);
    QFETCH(QByteArray, key);
    QFETCH(int, per_minute);
    QFETCH(HttpResponse, answer);
    QFETCH(QString, reason);
    FakeLibreTranslate fake;
    fake.required_key = required_key;
    fake.requests_per_minute = per_minute;
    if (answer.status != 0)
        fake.translate_answer = answer;
    QCOMPARE(outcome(client_for(fake, key)->translate(QStringLiteral("ciao"), "it", "en")), reason);
    // One request also shows that the language step went through, so the reason comes from the
    // translation's answer and not from the list.
    QCOMPARE(fake.translate_requests().size(), 1); // no retry
}

void TestLibreTranslateClient::settings_problems_data()
{
    QTest::addColumn<QString>("url"); // "FAKE": the fake's
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("reason");
    const QString bad_url =
        QStringLiteral("l'indirizzo in TRADUTTORE_LIBRETRANSLATE_URL non è valido: serve un "
                       "indirizzo http:// o https://, per esempio http://localhost:5000.");
    QTest::newRow("no server set")
        << "" << QByteArray()
        << "il motore LibreTranslate non sa a quale server rivolgersi: imposta "
           "TRADUTTORE_LIBRETRANSLATE_URL con il suo indirizzo (per esempio "
           "http://localhost:5000).";
    // QUrl reads "localhost" as the scheme and "5000" as the path, so the address parses but is
    // not http or https.
    QTest::newRow("no scheme") << "localhost:5000" << QByteArray() << bad_url;
    QTest::newRow("another scheme") << "ftp://127.0.0.1/" << QByteArray() << bad_url;
    // Uses the fake's working address, so the key is the only thing wrong in this row.
    QTest::newRow("a key with a line break")
        << "FAKE" << QByteArray("abc\r\nX-Injected: yes")
        << "la chiave impostata in TRADUTTORE_LIBRETRANSLATE_KEY non è valida: una chiave "
           "contiene solo lettere, cifre, \"_\" e \"-\".";
}

void TestLibreTranslateClient::settings_problems()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, key);
    QFETCH(QString, reason);
    FakeLibreTranslate fake;
    // The fake is created in the test, after the rows were built, so its address can only be
    // filled in here.
    const LibreTranslateSettings settings{url == u"FAKE" ? fake.url() : QUrl(url), key};
    LibreTranslateClient client(settings, test_limits(), std::make_shared<LibreLanguageMemory>());
    QCOMPARE(outcome(client.translate(QStringLiteral("ciao"), "it", "en")), reason);
    // The settings are checked before anything is sent, the language question included.
    QVERIFY(fake.server.requests().isEmpty());
}

void TestLibreTranslateClient::engine_setting_data()
{
    QTest::addColumn<QByteArray>("engine"); // TRADUTTORE_TRANSLATE_ENGINE; empty: unset
    // "google" can only come from the fake Google and "<ciao>" only from the fake LibreTranslate,
    // so the text tells which engine answered.
    QTest::addColumn<QString>("outcome");   // of one request through the factory's client

    const QString refused = QStringLiteral(
        "il valore di TRADUTTORE_TRANSLATE_ENGINE non è un motore di traduzione: i valori "
        "possibili sono google e libretranslate.");
    QTest::newRow("unset: Google") << QByteArray() << "google";
    QTest::newRow("google") << QByteArray("google") << "google";
    QTest::newRow("libretranslate") << QByteArray("libretranslate") << "<ciao>";
    QTest::newRow("any case, blanks around") << QByteArray(" LibreTranslate ") << "<ciao>";
    // A wrong value still yields a client; the refusal comes as the result of its translate(),
    // where the user will see it.
    QTest::newRow("an unknown engine") << QByteArray("deepl") << refused;
}

void TestLibreTranslateClient::engine_setting()
{
    QFETCH(QByteArray, engine);
    QFETCH(QString, outcome);
    FakeLibreTranslate libre;
    // Both fakes run and both addresses are set for every row, so a wrong choice of engine shows
    // up as the other fake's text and does not go out to a public service.
    FakeHttpServer google([](const HttpRequest &) {
        return fake_google::web_translation({QStringLiteral("google")});
    });
    qputenv("TRADUTTORE_LIBRETRANSLATE_URL", libre.url().toEncoded());
    qputenv("TRADUTTORE_TRANSLATE_URL", google.url("/translate_a/single").toEncoded());
    if (engine.isEmpty())
        qunsetenv("TRADUTTORE_TRANSLATE_ENGINE");
    else
        qputenv("TRADUTTORE_TRANSLATE_ENGINE", engine);
    const std::unique_ptr<TranslationClient> client = make_translation_client();
    // Cleared before the first check, since a failing check returns at once and would leave the
    // variables set for the next row. It also requires the client to have taken its settings when
    // it was made, as translate() runs only afterwards.
    qunsetenv("TRADUTTORE_TRANSLATE_ENGINE");
    qunsetenv("TRADUTTORE_LIBRETRANSLATE_URL");
    qunsetenv("TRADUTTORE_TRANSLATE_URL");
    QVERIFY(client);
    const TranslationResult reply = client->translate(QStringLiteral("ciao"), "it", "en");
    // The fetched column hides the helper function of the same name, so the result is unfolded by
    // hand, without the "tradotto: " prefix.
    QCOMPARE(reply ? *reply : reply.message(), outcome);
    // Choosing Google must leave the other server alone, even for its language list.
    if (outcome == u"google")
        QCOMPARE(libre.server.requests().size(), 0);
}

// Provides a QCoreApplication, which Qt's networking and the signal waits need, without requiring
// a display.
QTEST_GUILESS_MAIN(TestLibreTranslateClient)
#include "tst_libretranslate_client.moc"
