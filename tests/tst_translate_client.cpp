#include "app/real_services.h"
#include "platform/services.h"
#include "support/fake_http_server.h"
#include "translation/google_translate_client.h"
#include "translation/translation_thread.h"

#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

class TestTranslateClient : public QObject {
    Q_OBJECT

private slots:
    void web_protocol_request_and_answer();
    void failures_data();
    void failures();
    void client_ids_data();
    void client_ids();
    void working_id_is_remembered();
    void client_setting_from_environment();
    void stalled_server_times_out();
    void refused_port();
    void cloud_protocol_with_key();
    void rejected_key_quotes_the_service();
    void key_quota_names_the_key();
    void one_connection_serves_every_chunk();
    void failing_chunk_stops_the_job();
};

using Blocks = QHash<QString, int>; // client id -> status of its block page
Q_DECLARE_METATYPE(Blocks)
Q_DECLARE_METATYPE(HttpResponse)

namespace {

// Small bounds, so hostile answers end quickly; still seconds, as a busy
// machine can take over a second to open a process's first connection.
HttpLimits test_limits(int inactivity_ms = 20000)
{
    HttpLimits limits;
    limits.max_body_bytes = 64 * 1024;
    limits.inactivity_ms = inactivity_ms;
    limits.deadline_ms = 6000;
    return limits;
}

std::unique_ptr<GoogleTranslateClient> fresh_client(TranslateSettings settings,
                                                    HttpLimits limits = test_limits())
{
    return std::make_unique<GoogleTranslateClient>(std::move(settings), limits,
                                                   std::make_shared<WebClientMemory>());
}

QStringList clients_asked(const FakeHttpServer &server)
{
    QStringList ids;
    for (const HttpRequest &request : server.requests())
        ids.append(fake_google::web_client_id(request));
    return ids;
}

TranslateSettings web_settings(const FakeHttpServer &server)
{
    TranslateSettings s;
    s.protocol = TranslateProtocol::Web;
    s.url = server.url(QStringLiteral("/translate_a/single"));
    return s;
}

TranslateSettings cloud_settings(const FakeHttpServer &server, const QByteArray &key)
{
    TranslateSettings s;
    s.protocol = TranslateProtocol::Cloud;
    s.url = server.url(QStringLiteral("/language/translate/v2"));
    s.key = key;
    return s;
}

// Jobs get the real client, pointed at the fake.
Services real_client_for(const FakeHttpServer &server)
{
    Services services = real_services();
    const TranslateSettings settings = web_settings(server);
    const auto memory = std::make_shared<WebClientMemory>();
    services.translation_client = [settings, memory] {
        return std::make_unique<GoogleTranslateClient>(settings, translation_limits(), memory);
    };
    return services;
}

QString form_value(const QByteArray &body, const QString &name)
{
    return QUrlQuery(QString::fromUtf8(body)).queryItemValue(name, QUrl::FullyDecoded);
}

HttpResponse web_answer(const QString &text)
{
    const QJsonArray segment{text, QStringLiteral("orig")};
    // QJsonArray{segment} would copy segment under some compilers instead of nesting it.
    QJsonArray segments;
    segments.append(segment);
    const QJsonArray top{segments, QJsonValue(), QStringLiteral("it")};
    return {200, QJsonDocument(top).toJson(QJsonDocument::Compact)};
}

} // namespace

void TestTranslateClient::web_protocol_request_and_answer()
{
    FakeHttpServer server([](const HttpRequest &) {
        return HttpResponse{200,
                            R"([[["Good morning. ","Buongiorno. "],["Bye","Ciao"]],null,"it"])"};
    });
    const auto client = fresh_client(web_settings(server));
    const QString text = QString(3000, QChar(0x00E8)) + QStringLiteral(" & = + 😀");
    const Result<QString> reply = client->translate(text, "zh-cn", "en");
    QVERIFY2(reply.ok(), qPrintable(reply.error()));
    QCOMPARE(*reply, QStringLiteral("Good morning. Bye"));

    QCOMPARE(server.requests().size(), 1);
    const HttpRequest &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    QVERIFY(!request.headers.contains("x-goog-api-key"));
    const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
    QCOMPARE(query.queryItemValue("client"), QStringLiteral("dict-chrome-ex"));
    QCOMPARE(query.queryItemValue("sl"), QStringLiteral("zh-CN"));
    QCOMPARE(query.queryItemValue("tl"), QStringLiteral("en"));
    QCOMPARE(form_value(request.body, "q"), text);
}

void TestTranslateClient::failures_data()
{
    using Tail = HttpResponse::Tail;
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("requests");

    const QString refused = QStringLiteral(
        "il servizio rifiuta per ora le richieste da questo indirizzo (HTTP %1). Riprova più "
        "tardi oppure imposta una chiave in TRADUTTORE_TRANSLATE_KEY.");
    // A block answer is tried once with each of the three ids.
    QTest::newRow("429 to every id")
        << HttpResponse{429, "Too Many Requests"} << refused.arg(429) << 3;
    QTest::newRow("403 page to every id") << fake_google::block_page(403) << refused.arg(403) << 3;
    QTest::newRow("503 page to every id") << fake_google::block_page(503) << refused.arg(503) << 3;
    QTest::newRow("500") << HttpResponse{500, "boom"}
                         << "il servizio ha risposto con l'errore HTTP 500." << 1;
    QTest::newRow("malformed JSON")
        << HttpResponse{200, "{not json"}
        << "il servizio ha dato una risposta non valida (JSON non leggibile)." << 1;
    QTest::newRow("unexpected shape")
        << HttpResponse{200, R"({"a":1})"}
        << "il servizio ha dato una risposta non valida (attesa una lista JSON)." << 1;
    QTest::newRow("null segments for a text")
        << HttpResponse{200, R"([null,null,"it"])"}
        << "il servizio ha dato una risposta non valida (nessun testo tradotto)." << 1;

    HttpResponse cut = fake_google::web_translation({"hello"});
    cut.content_length = cut.body.size() + 20;
    cut.tail = Tail::Close;
    QTest::newRow("body cut off before its length")
        << cut << "la risposta del servizio si è interrotta prima della fine (connessione chiusa)."
        << 1;
    HttpResponse stall = cut;
    stall.tail = Tail::Stall;
    QTest::newRow("stall after the headers") << stall << "il server non ha risposto in tempo." << 1;
    HttpResponse endless{200, "[[[\""};
    endless.tail = Tail::Stream;
    endless.content_length = HttpResponse::kNoLength;
    QTest::newRow("endless body")
        << endless << "la risposta del servizio supera 64 KiB: nessuna risposta vera è così grande."
        << 1;
    HttpResponse drip{200, "[[[\""};
    drip.tail = Tail::Drip;
    drip.content_length = HttpResponse::kNoLength;
    drip.drip_interval_ms = 100;
    QTest::newRow("one byte at a time")
        << drip << "il servizio non ha completato la risposta entro 6 secondi." << 1;
    QTest::newRow("redirect to another server")
        << fake_google::redirect(307, QUrl("http://127.0.0.2:9/translate_a/single"))
        << "il servizio ha rimandato la richiesta a un altro server (127.0.0.2); la richiesta "
           "non è stata seguita."
        << 1;
}

void TestTranslateClient::failures()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    FakeHttpServer server([&](const HttpRequest &) { return response; });
    const auto client = fresh_client(web_settings(server), test_limits(3000));
    const Result<QString> reply = client->translate("ciao", "it", "en");
    QVERIFY(!reply.ok());
    QCOMPARE(reply.error(), expected);
    QCOMPARE(server.requests().size(), requests);
}

void TestTranslateClient::client_ids_data()
{
    QTest::addColumn<QStringList>("setting"); // empty: the default order
    QTest::addColumn<Blocks>("blocks");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("outcome"); // the translation, or the failure's text

    const QStringList defaults;
    QTest::newRow("first id answers")
        << defaults << Blocks{} << QStringList{"dict-chrome-ex"} << "tradotto da dict-chrome-ex";
    QTest::newRow("first blocked by 429")
        << defaults << Blocks{{"dict-chrome-ex", 429}} << QStringList{"dict-chrome-ex", "at"}
        << "tradotto da at";
    QTest::newRow("403 page, then 503 page, then an answer")
        << defaults << Blocks{{"dict-chrome-ex", 403}, {"at", 503}}
        << QStringList{"dict-chrome-ex", "at", "gtx"} << "tradotto da gtx";
    QTest::newRow("every id blocked")
        << defaults << Blocks{{"dict-chrome-ex", 429}, {"at", 429}, {"gtx", 429}}
        << QStringList{"dict-chrome-ex", "at", "gtx"}
        << "il servizio rifiuta per ora le richieste da questo indirizzo (HTTP 429). Riprova più "
           "tardi oppure imposta una chiave in TRADUTTORE_TRANSLATE_KEY.";
    QTest::newRow("the setting replaces the order")
        << QStringList{"gtx", "webapp"} << Blocks{{"gtx", 429}} << QStringList{"gtx", "webapp"}
        << "tradotto da webapp";
    QTest::newRow("one id set, blocked")
        << QStringList{"gtx"} << Blocks{{"gtx", 503}} << QStringList{"gtx"}
        << "il servizio rifiuta per ora le richieste da questo "
           "indirizzo (HTTP 503). Riprova più tardi oppure "
           "imposta una chiave in TRADUTTORE_TRANSLATE_KEY.";
}

void TestTranslateClient::client_ids()
{
    QFETCH(QStringList, setting);
    QFETCH(Blocks, blocks);
    QFETCH(QStringList, asked);
    QFETCH(QString, outcome);

    FakeHttpServer server(
        [&](const HttpRequest &r) { return fake_google::web_answer_by_client(r, blocks); });
    TranslateSettings settings = web_settings(server);
    if (!setting.isEmpty())
        settings.web_clients = setting;
    const auto client = fresh_client(settings);
    const Result<QString> reply = client->translate("ciao", "it", "en");
    QCOMPARE(reply.ok() ? *reply : reply.error(), outcome);
    QCOMPARE(clients_asked(server), asked);
}

void TestTranslateClient::working_id_is_remembered()
{
    Blocks blocks{{"dict-chrome-ex", 429}};
    FakeHttpServer server(
        [&](const HttpRequest &r) { return fake_google::web_answer_by_client(r, blocks); });
    Services services = real_services();
    const TranslateSettings settings = web_settings(server);
    const auto memory = std::make_shared<WebClientMemory>();
    services.translation_client = [settings, memory] {
        return std::make_unique<GoogleTranslateClient>(settings, translation_limits(), memory);
    };
    ScopedServices scoped(services);

    {
        TranslationThread job(QString(12000, 'a'), "it", "en");
        QSignalSpy result(&job, &TranslationThread::result);
        job.start();
        QVERIFY(result.wait(10000));
        QVERIFY(job.wait(5000));
    }
    // The blocked id costs one request in the first chunk only.
    QCOMPARE(clients_asked(server), (QStringList{"dict-chrome-ex", "at", "at", "at"}));

    // A later job starts with the id that worked; when that one is blocked
    // too, the others are tried once each, in their order.
    blocks.insert("at", 403);
    {
        TranslationThread job(QStringLiteral("ciao"), "it", "en");
        QSignalSpy result(&job, &TranslationThread::result);
        job.start();
        QVERIFY(result.wait(10000));
        QVERIFY(job.wait(5000));
        QCOMPARE(result.first().first().toString(), QStringLiteral("tradotto da gtx"));
    }
    QCOMPARE(clients_asked(server).mid(4), (QStringList{"at", "dict-chrome-ex", "gtx"}));
}

void TestTranslateClient::client_setting_from_environment()
{
    qputenv("TRADUTTORE_TRANSLATE_CLIENT", " at ,gtx");
    QCOMPARE(TranslateSettings::from_environment().web_clients, (QStringList{"at", "gtx"}));
    qputenv("TRADUTTORE_TRANSLATE_CLIENT", ",,");
    QCOMPARE(TranslateSettings::from_environment().web_clients, default_web_clients());
    qunsetenv("TRADUTTORE_TRANSLATE_CLIENT");
    QCOMPARE(TranslateSettings::from_environment().web_clients,
             (QStringList{"dict-chrome-ex", "at", "gtx"}));
}

void TestTranslateClient::stalled_server_times_out()
{
    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse r;
        r.never_answer = true;
        return r;
    });
    const auto client = fresh_client(web_settings(server), test_limits(3000));
    QElapsedTimer timer;
    timer.start();
    const Result<QString> reply = client->translate("ciao", "it", "en");
    QVERIFY(!reply.ok());
    QCOMPARE(reply.error(), QStringLiteral("il server non ha risposto in tempo."));
    QVERIFY(timer.elapsed() < 9000); // by the deadline, with a margin for a busy machine
}

void TestTranslateClient::refused_port()
{
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    } // closed again: nothing listens there now
    TranslateSettings s;
    s.url = QUrl(QStringLiteral("http://127.0.0.1:%1/translate_a/single").arg(port));
    const auto client = fresh_client(s);
    const Result<QString> reply = client->translate("ciao", "it", "en");
    QVERIFY(!reply.ok());
    QCOMPARE(reply.error(), QStringLiteral("connessione rifiutata dal server."));
}

void TestTranslateClient::cloud_protocol_with_key()
{
    FakeHttpServer server([](const HttpRequest &) {
        return HttpResponse{200,
                            R"({"data":{"translations":[{"translatedText":"It&#39;s fine"}]}})"};
    });
    const auto client = fresh_client(cloud_settings(server, "k-123-secret"));
    const Result<QString> reply = client->translate("Va bene", "iw", "zh-tw");
    QVERIFY2(reply.ok(), qPrintable(reply.error()));
    QCOMPARE(*reply, QStringLiteral("It's fine"));

    const HttpRequest &request = server.requests().first();
    QCOMPARE(request.headers.value("x-goog-api-key"), QByteArray("k-123-secret"));
    QVERIFY(!request.target.contains("secret"));
    QVERIFY(!request.body.contains("secret"));
    QCOMPARE(form_value(request.body, "source"), QStringLiteral("iw"));
    QCOMPARE(form_value(request.body, "target"), QStringLiteral("zh-TW"));
    QCOMPARE(form_value(request.body, "format"), QStringLiteral("text"));
}

void TestTranslateClient::rejected_key_quotes_the_service()
{
    FakeHttpServer server([](const HttpRequest &) {
        return HttpResponse{
            400,
            R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})"};
    });
    const auto client = fresh_client(cloud_settings(server, "bad-key-value"));
    const Result<QString> reply = client->translate("ciao", "it", "en");
    QVERIFY(!reply.ok());
    QVERIFY2(reply.error().contains("API key not valid. Please pass a valid API key."),
             qPrintable(reply.error()));
    QVERIFY(!reply.error().contains("bad-key-value"));
}

void TestTranslateClient::key_quota_names_the_key()
{
    FakeHttpServer server([](const HttpRequest &) {
        return fake_google::api_error(403, "Daily Limit Exceeded", {}, "dailyLimitExceeded");
    });
    const auto client = fresh_client(cloud_settings(server, "chiave-propria"));
    const Result<QString> reply = client->translate("ciao", "it", "en");
    QVERIFY(!reply.ok());
    QCOMPARE(reply.error(),
             QStringLiteral("la chiave impostata in TRADUTTORE_TRANSLATE_KEY ha superato la sua "
                            "quota (HTTP 403). Riprova più tardi oppure aumenta la quota del "
                            "progetto nella console di Google Cloud. Risposta del servizio: Daily "
                            "Limit Exceeded"));
    QCOMPARE(server.requests().size(), 1); // no client ids with a key
}

void TestTranslateClient::one_connection_serves_every_chunk()
{
    FakeHttpServer server([](const HttpRequest &request) {
        return web_answer(QString::number(form_value(request.body, "q").size()) + ';');
    });
    ScopedServices scoped(real_client_for(server));

    TranslationThread job(QString(12000, 'a'), "it", "en");
    QSignalSpy progress(&job, &TranslationThread::progress);
    QSignalSpy result(&job, &TranslationThread::result);
    QSignalSpy error(&job, &TranslationThread::error);
    job.start();
    QVERIFY(result.wait(10000));
    QVERIFY(job.wait(5000));
    QCOMPARE(result.first().first().toString(), QStringLiteral("5000;5000;2000;"));
    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.at(0).first().toInt(), 33);
    QCOMPARE(progress.at(2).first().toInt(), 100);
    QCOMPARE(error.size(), 0);
    QCOMPARE(server.requests().size(), 3);
    QCOMPARE(server.connections(), 1);
}

void TestTranslateClient::failing_chunk_stops_the_job()
{
    FakeHttpServer server([](const HttpRequest &) { return HttpResponse{}; });
    server.set_handler([&server](const HttpRequest &) {
        if (server.requests().size() == 2)
            return HttpResponse{500, "no"};
        return web_answer("x");
    });
    ScopedServices scoped(real_client_for(server));

    TranslationThread job(QString(15000, 'a'), "it", "en");
    QSignalSpy progress(&job, &TranslationThread::progress);
    QSignalSpy result(&job, &TranslationThread::result);
    QSignalSpy error(&job, &TranslationThread::error);
    job.start();
    QVERIFY(error.wait(10000));
    QVERIFY(job.wait(5000));
    QCOMPARE(
        error.first().first().toString(),
        QStringLiteral("Errore di traduzione: il servizio ha risposto con l'errore HTTP 500."));
    QCOMPARE(progress.size(), 1);
    QCOMPARE(result.size(), 0);
    QCOMPARE(server.requests().size(), 2); // no third chunk after the failure
}

QTEST_GUILESS_MAIN(TestTranslateClient)
#include "tst_translate_client.moc"
