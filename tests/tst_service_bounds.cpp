#include "speech/google_speech_recognizer.h"
#include "support/fake_http_server.h"
#include "translation/google_translate_client.h"

#include <QtTest>

// Both real services' clients against answers no real service gives: each
// fails with its own reason, and nothing goes to a server a redirect names.
class TestServiceBounds : public QObject {
    Q_OBJECT

private slots:
    void hostile_answers_data();
    void hostile_answers();
};

Q_DECLARE_METATYPE(HttpResponse)

namespace {

// The failure's text from one request of the named service to url.
QString ask(const QString &service, const QUrl &url)
{
    if (service == u"translation") {
        TranslateSettings settings;
        settings.protocol = TranslateProtocol::Cloud;
        settings.url = url;
        settings.key = "chiave-segreta";
        GoogleTranslateClient client(settings, translation_limits(),
                                     std::make_shared<WebClientMemory>());
        const TranslationResult reply = client.translate(QStringLiteral("ciao"), "it", "en");
        return reply ? QStringLiteral("accettata: ") + *reply : reply.error();
    }
    GoogleSpeechRecognizer recognizer(SpeechSettings{url, "chiave-segreta"});
    Utterance utterance;
    utterance.pcm = QByteArray(16000, '\0');
    const Transcription transcript = recognizer.transcribe(utterance, QStringLiteral("it"));
    return transcript ? QStringLiteral("accettata: ") + *transcript : transcript.error();
}

} // namespace

void TestServiceBounds::hostile_answers_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("reason");

    HttpResponse endless{200, "{\"results\":["};
    endless.tail = HttpResponse::Tail::Stream;
    endless.content_length = HttpResponse::kNoLength;
    HttpResponse cut{200, R"({"data":{"translations":[{"translatedText":"ciao"}]},"results":[]})"};
    cut.content_length = cut.body.size() + 100;
    cut.tail = HttpResponse::Tail::Close;

    for (const QString &service : {QStringLiteral("translation"), QStringLiteral("speech")}) {
        const QByteArray name = service.toLatin1();
        for (int code : {302, 307, 308}) {
            QTest::addRow("%s: %d to another server", name.constData(), code)
                << service << fake_google::redirect(code, QUrl()) // to the other server
                << "il servizio ha rimandato la richiesta a un altro server (127.0.0.1); la "
                   "richiesta non è stata seguita.";
        }
        QTest::addRow("%s: endless body", name.constData())
            << service << endless
            << "la risposta del servizio supera 1 MiB: nessuna risposta vera è così grande.";
        QTest::addRow("%s: body cut off", name.constData())
            << service << cut
            << "la risposta del servizio si è interrotta prima della fine (connessione chiusa).";
    }
}

void TestServiceBounds::hostile_answers()
{
    QFETCH(QString, service);
    QFETCH(HttpResponse, response);
    QFETCH(QString, reason);

    FakeHttpServer elsewhere([](const HttpRequest &) { return HttpResponse{200, "{}"}; });
    if (response.status / 100 == 3)
        response =
            fake_google::redirect(response.status, elsewhere.url(QStringLiteral("/altrove")));
    FakeHttpServer server([&](const HttpRequest &) { return response; });

    QCOMPARE(ask(service, server.url(QStringLiteral("/endpoint"))), reason);
    QCOMPARE(server.requests().size(), 1);
    // Neither the key nor the text or recording reached the other server.
    QCOMPARE(elsewhere.requests().size(), 0);
}

QTEST_GUILESS_MAIN(TestServiceBounds)
#include "tst_service_bounds.moc"
