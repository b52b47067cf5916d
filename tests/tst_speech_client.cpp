#include "speech/google_speech_recognizer.h"
#include "support/fake_http_server.h"
#include "support/fake_recognizer.h"

#include <QTcpServer>
#include <QtTest>

// The recognizer's request to the service failing below HTTP.
class TestSpeechClient : public QObject {
    Q_OBJECT

private slots:
    void transport_failures_are_failed_requests_data();
    void transport_failures_are_failed_requests();
};

void TestSpeechClient::transport_failures_are_failed_requests_data()
{
    QTest::addColumn<bool>("server_up");
    QTest::addColumn<QString>("text");
    QTest::newRow("the service never answers") << true << "il server non ha risposto in tempo.";
    QTest::newRow("nothing listens") << false << "connessione rifiutata dal server.";
}

void TestSpeechClient::transport_failures_are_failed_requests()
{
    QFETCH(bool, server_up);
    QFETCH(QString, text);

    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse response;
        response.never_answer = true;
        return response;
    });
    QUrl url = server.url(QStringLiteral("/v1/speech:recognize"));
    if (!server_up) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url.setPort(closed.serverPort());
    }
    GoogleSpeechRecognizer recognizer(SpeechSettings{url, "chiave"}, 300);
    Utterance utterance;
    utterance.pcm = QByteArray(16000, '\0');
    const Transcription outcome = recognizer.transcribe(utterance, QStringLiteral("it"));
    QCOMPARE(heard_of(outcome), Heard::RequestFailed);
    QCOMPARE(text_of(outcome), text);
    QCOMPARE(server.requests().size(), server_up ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestSpeechClient)
#include "tst_speech_client.moc"
