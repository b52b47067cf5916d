/*
 * Sends short recordings through the speech recognizer to a local HTTP server and checks the
 * Italian text that a failed request gives the user. One test makes the connection itself fail;
 * the other has the server return the service's error answers about the key and its project. In
 * both, the outcome must be RequestFailed, and the server's record of requests shows what was
 * really sent.
 */
#include "speech/google_speech_recognizer.h"
#include "support/fake_http_server.h"
#include "support/fake_recognizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

// The recognizer's request to the service failing below HTTP.
class TestSpeechClient : public QObject {
    Q_OBJECT

private slots:
    void transport_failures_are_failed_requests_data();
    void transport_failures_are_failed_requests();
    void key_problems_data();
    void key_problems();
};

// Needed for the "answer" column, whose values pass through QVariant.
Q_DECLARE_METATYPE(fake_google::KeyAnswer)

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

    // Accepts the request but leaves it without a reply, so the recognizer has to give up by
    // itself.
    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse response;
        response.never_answer = true;
        return response;
    });
    QUrl url = server.url(QStringLiteral("/v1/speech:recognize"));
    if (!server_up) {
        // Listening picks a free local port, and leaving this block closes it again. The URL then
        // points at a port that was just free, where a connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url.setPort(closed.serverPort());
    }
    GoogleSpeechRecognizer recognizer(SpeechSettings{url, "chiave"}, 300);
    Utterance utterance;
    // The server does not look at the audio, so plain zero samples are enough to have something to
    // send.
    utterance.pcm = QByteArray(16000, '\0');
    const Transcription outcome = recognizer.transcribe(utterance, QStringLiteral("it"));
    QCOMPARE(heard_of(outcome), Heard::RequestFailed);
    QCOMPARE(text_of(outcome), text);
    // One request shows that the recognizer did reach the server and did not try again; zero shows
    // that the changed port led away from it.
    QCOMPARE(server.requests().size(), server_up ? 1 : 0);
}

void TestSpeechClient::key_problems_data()
{
    using fake_google::KeyAnswer;
    QTest::addColumn<KeyAnswer>("answer");
    QTest::addColumn<QString>("advice"); // then " Risposta del servizio: " and its message

    // Pieces shared by several expected texts, so that a change of wording is made in one place.
    const QString key = QStringLiteral("la chiave impostata in TRADUTTORE_SPEECH_KEY");
    const QString project =
        QStringLiteral("progetto della chiave impostata in TRADUTTORE_SPEECH_KEY");
    const QString invalid = key + " non è valida: copiala di nuovo dalla console di Google Cloud "
                                  "(API e servizi, Credenziali).";
    const QString disabled = "Cloud Speech-to-Text API non è attivata nel " + project +
                             ": attivala su " +
                             fake_google::activation_link("speech.googleapis.com") +
                             " (l'attivazione richiede qualche minuto).";
    const QString billing = "il " + project + " non ha la fatturazione attiva: attivala su " +
                            fake_google::kBillingLink + ".";
    // The %1 is filled with the HTTP status, so one text serves both the 403 limits and the 429
    // answer.
    const QString quota = key + " ha superato la sua quota (HTTP %1). Riprova più tardi oppure "
                                "aumenta la quota del progetto nella console di Google Cloud.";

    QTest::newRow("API_KEY_INVALID") << KeyAnswer::InvalidKey << invalid;
    // Expects the same advice as the row above: the problem has to be recognised from the message
    // alone as well.
    QTest::newRow("invalid key, message only") << KeyAnswer::InvalidKeyMessageOnly << invalid;
    QTest::newRow("SERVICE_DISABLED") << KeyAnswer::ServiceDisabled << disabled;
    QTest::newRow("disabled, link in the message")
        << KeyAnswer::ServiceDisabledMessageOnly << disabled;
    // When the answer's links lead away from the console, the advice must not repeat them; it
    // names the console in words instead.
    QTest::newRow("disabled, links off the console")
        << KeyAnswer::ForeignLink
        << "Cloud Speech-to-Text API non è attivata nel " + project +
               ": attivala nella console di Google Cloud (l'attivazione richiede qualche minuto).";
    QTest::newRow("billing") << KeyAnswer::Billing << billing;
    QTest::newRow("BILLING_DISABLED") << KeyAnswer::BillingWithReason << billing;
    QTest::newRow("API_KEY_SERVICE_BLOCKED")
        << KeyAnswer::ServiceBlocked
        << key + " è limitata ad altre API: nella console di Google Cloud (Credenziali) aggiungi "
                 "Cloud Speech-to-Text API alle API consentite per la chiave.";
    QTest::newRow("API_KEY_HTTP_REFERRER_BLOCKED")
        << KeyAnswer::ReferrerBlocked
        << key + " è limitata ai siti web (referrer HTTP), ma un programma desktop non invia "
                 "alcun referrer: nella console di Google Cloud limitala per API o per indirizzo "
                 "IP.";
    QTest::newRow("Daily Limit Exceeded") << KeyAnswer::DailyLimit << quota.arg(403);
    QTest::newRow("User Rate Limit Exceeded") << KeyAnswer::UserRateLimit << quota.arg(403);
    QTest::newRow("RESOURCE_EXHAUSTED") << KeyAnswer::ResourceExhausted << quota.arg(429);
}

void TestSpeechClient::key_problems()
{
    QFETCH(fake_google::KeyAnswer, answer);
    QFETCH(QString, advice);
    // Built once, outside the server's handler, because the service's message is read back from
    // its body to form the expected text. The handler refers to it, so it must outlive the server.
    const HttpResponse response = fake_google::key_answer(
        answer, QStringLiteral("speech.googleapis.com"), QStringLiteral("Cloud Speech-to-Text API"),
        QStringLiteral("google.cloud.speech.v1.Speech.Recognize"));
    FakeHttpServer server([&](const HttpRequest &) { return response; });
    GoogleSpeechRecognizer recognizer(
        SpeechSettings{server.url(QStringLiteral("/v1/speech:recognize")), "chiave-propria"});
    Utterance utterance;
    utterance.pcm = QByteArray(16000, '\0');
    const Transcription outcome = recognizer.transcribe(utterance, QStringLiteral("it"));
    QCOMPARE(heard_of(outcome), Heard::RequestFailed);
    const QString message = QJsonDocument::fromJson(response.body)
                                .object()
                                .value("error")
                                .toObject()
                                .value("message")
                                .toString();
    // An empty message would let the next comparison pass without showing that the service's own
    // words reach the user.
    QVERIFY(!message.isEmpty());
    // The user gets the advice first and then the service's message word for word, joined by "
    // Risposta del servizio: ".
    QCOMPARE(text_of(outcome), advice + " Risposta del servizio: " + message);

    // The request asks for punctuation, and carries the key only in its header.
    QCOMPARE(server.requests().size(), 1);
    const HttpRequest &request = server.requests().first();
    QCOMPARE(request.headers.value("x-goog-api-key"), QByteArray("chiave-propria"));
    // "chiave" is the beginning of the key, so this catches the key in the path or the query, even
    // if cut short.
    QVERIFY(!request.target.contains("chiave"));
    const QJsonObject config =
        QJsonDocument::fromJson(request.body).object().value("config").toObject();
    // Compared as a JSON value, so a missing field or the string "true" fails, where toBool()
    // would blur the difference.
    QCOMPARE(config.value("enableAutomaticPunctuation"), QJsonValue(true));
}

// No widgets are used here; a QCoreApplication supplies the event loop that the network code
// needs.
QTEST_GUILESS_MAIN(TestSpeechClient)
#include "tst_speech_client.moc"
