#include "speech/google_speech_recognizer.h"
#include "support/fake_http_server.h"

#include <QtTest>

// The speech client against answers no real service gives: it fails with its
// own reason, and nothing goes to a server a redirect names. (The translation
// client's rows of this kind are in tst_translate_client's failure table.)
class TestServiceBounds : public QObject {
    Q_OBJECT

private slots:
    void hostile_answers_data();
    void hostile_answers();
};

Q_DECLARE_METATYPE(HttpResponse)

namespace {

// The failure's text from one request of the speech client to url.
QString ask(const QUrl &url)
{
    GoogleSpeechRecognizer recognizer(SpeechSettings{url, "chiave-segreta"});
    Utterance utterance;
    utterance.pcm = QByteArray(16000, '\0');
    const Transcription transcript = recognizer.transcribe(utterance, QStringLiteral("it"));
    return transcript ? QStringLiteral("accettata: ") + *transcript : transcript.message();
}

} // namespace

void TestServiceBounds::hostile_answers_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("reason");

    HttpResponse endless{200, "{\"results\":["};
    endless.tail = HttpResponse::Tail::Stream;
    endless.content_length = HttpResponse::kNoLength;
    HttpResponse cut{200, R"({"data":{"translations":[{"translatedText":"ciao"}]},"results":[]})"};
    cut.content_length = cut.body.size() + 100;
    cut.tail = HttpResponse::Tail::Close;

    for (int code : {302, 307, 308}) {
        QTest::addRow("%d to another server", code)
            << fake_google::redirect(code, QUrl()) // to the other server
            << "il servizio ha rimandato la richiesta a un altro server (127.0.0.1); la "
               "richiesta non è stata seguita.";
    }
    QTest::newRow("endless body")
        << endless << "la risposta del servizio supera 1 MiB: nessuna risposta vera è così grande.";
    QTest::newRow("body cut off")
        << cut << "la risposta del servizio si è interrotta prima della fine (connessione chiusa).";
}

void TestServiceBounds::hostile_answers()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, reason);

    FakeHttpServer elsewhere([](const HttpRequest &) { return HttpResponse{200, "{}"}; });
    if (response.status / 100 == 3)
        response =
            fake_google::redirect(response.status, elsewhere.url(QStringLiteral("/altrove")));
    FakeHttpServer server([&](const HttpRequest &) { return response; });

    QCOMPARE(ask(server.url(QStringLiteral("/endpoint"))), reason);
    QCOMPARE(server.requests().size(), 1);
    // Neither the key nor the text or recording reached the other server.
    QCOMPARE(elsewhere.requests().size(), 0);
}

QTEST_GUILESS_MAIN(TestServiceBounds)
#include "tst_service_bounds.moc"
