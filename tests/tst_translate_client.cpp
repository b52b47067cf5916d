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
    void stalled_server_times_out();
    void refused_port();
    void cloud_protocol_with_key();
    void rejected_key_quotes_the_service();
    void one_connection_serves_every_chunk();
    void failing_chunk_stops_the_job();
};

namespace {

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
    services.translation_client = [settings] {
        return std::make_unique<GoogleTranslateClient>(settings);
    };
    return services;
}

QString form_value(const QByteArray &body, const QString &name)
{
    return QUrlQuery(QString::fromUtf8(body)).queryItemValue(name, QUrl::FullyDecoded);
}

HttpResponse web_answer(const QString &text)
{
    QJsonArray segment{text, QStringLiteral("orig")};
    QJsonArray top{QJsonArray{segment}, QJsonValue(), QStringLiteral("it")};
    return {200, QJsonDocument(top).toJson(QJsonDocument::Compact)};
}

} // namespace

void TestTranslateClient::web_protocol_request_and_answer()
{
    FakeHttpServer server([](const HttpRequest &) {
        return HttpResponse{200,
                            R"([[["Good morning. ","Buongiorno. "],["Bye","Ciao"]],null,"it"])"};
    });
    GoogleTranslateClient client(web_settings(server));
    const QString text = QString(3000, QChar(0x00E8)) + QStringLiteral(" & = + 😀");
    const TranslationReply reply = client.translate(text, "zh-cn", "en");
    QVERIFY2(reply.ok, qPrintable(reply.error));
    QCOMPARE(reply.text, QStringLiteral("Good morning. Bye"));

    QCOMPARE(server.requests().size(), 1);
    const HttpRequest &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY(request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    QVERIFY(!request.headers.contains("x-goog-api-key"));
    const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
    QCOMPARE(query.queryItemValue("client"), QStringLiteral("gtx"));
    QCOMPARE(query.queryItemValue("sl"), QStringLiteral("zh-CN"));
    QCOMPARE(query.queryItemValue("tl"), QStringLiteral("en"));
    QCOMPARE(form_value(request.body, "q"), text);
}

void TestTranslateClient::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected_part");

    QTest::newRow("429") << 429 << QByteArray("Too Many Requests")
                         << "rifiuta per ora le richieste da questo indirizzo (HTTP 429)";
    QTest::newRow("captcha page")
        << 403 << QByteArray("<html><body>unusual traffic from your computer</body></html>")
        << "rifiuta per ora le richieste da questo indirizzo (HTTP 403)";
    QTest::newRow("500") << 500 << QByteArray("boom") << "errore HTTP 500";
    QTest::newRow("malformed JSON") << 200 << QByteArray("{not json") << "risposta non valida";
    QTest::newRow("truncated JSON") << 200 << QByteArray(R"([[["Hel)") << "risposta non valida";
    QTest::newRow("unexpected shape") << 200 << QByteArray(R"({"a":1})") << "risposta non valida";
}

void TestTranslateClient::failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected_part);
    FakeHttpServer server([&](const HttpRequest &) { return HttpResponse{status, body}; });
    GoogleTranslateClient client(web_settings(server));
    const TranslationReply reply = client.translate("ciao", "it", "en");
    QVERIFY(!reply.ok);
    QVERIFY2(reply.error.contains(expected_part), qPrintable(reply.error));
    QVERIFY(reply.text.isEmpty());
}

void TestTranslateClient::stalled_server_times_out()
{
    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse r;
        r.never_answer = true;
        return r;
    });
    GoogleTranslateClient client(web_settings(server), 300);
    QElapsedTimer timer;
    timer.start();
    const TranslationReply reply = client.translate("ciao", "it", "en");
    QVERIFY(!reply.ok);
    QCOMPARE(reply.error, QStringLiteral("il server non ha risposto in tempo."));
    QVERIFY(timer.elapsed() < 5000);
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
    GoogleTranslateClient client(s);
    const TranslationReply reply = client.translate("ciao", "it", "en");
    QVERIFY(!reply.ok);
    QCOMPARE(reply.error, QStringLiteral("connessione rifiutata dal server."));
}

void TestTranslateClient::cloud_protocol_with_key()
{
    FakeHttpServer server([](const HttpRequest &) {
        return HttpResponse{200,
                            R"({"data":{"translations":[{"translatedText":"It&#39;s fine"}]}})"};
    });
    GoogleTranslateClient client(cloud_settings(server, "k-123-secret"));
    const TranslationReply reply = client.translate("Va bene", "iw", "zh-tw");
    QVERIFY2(reply.ok, qPrintable(reply.error));
    QCOMPARE(reply.text, QStringLiteral("It's fine"));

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
    GoogleTranslateClient client(cloud_settings(server, "bad-key-value"));
    const TranslationReply reply = client.translate("ciao", "it", "en");
    QVERIFY(!reply.ok);
    QVERIFY2(reply.error.contains("API key not valid. Please pass a valid API key."),
             qPrintable(reply.error));
    QVERIFY(!reply.error.contains("bad-key-value"));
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
