/*
 * Checks the Speech-to-Text exchange piece by piece, without a network: the language tag for a
 * code, the JSON request body, the reading of an answer from its HTTP status and body, the
 * settings taken from the environment, and the FLAC encoder. The tests are independent, and most
 * are tables whose rows pair an input with the exact result. The last one synthesises speech,
 * encodes it, reads the stream header by hand and has sox decode it again.
 */
#include "speech/flac_encoding.h"
#include "speech/google_speech_protocol.h"
#include "support/dictation_audio.h"
#include "support/fake_recognizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The Speech-to-Text v1 request and answer, and the FLAC audio it carries.
class TestSpeechProtocol : public QObject {
    Q_OBJECT

private slots:
    void language_tags_data();
    void language_tags();
    void languages_without_a_model_data();
    void languages_without_a_model();
    void request_body();
    void answers_data();
    void answers();
    void settings_name_what_is_missing_data();
    void settings_name_what_is_missing();
    void flac_is_lossless_and_smaller();
};

void TestSpeechProtocol::language_tags_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("tag");
    QTest::newRow("italian gets its region") << "it"
                                             << "it-IT";
    QTest::newRow("Hebrew as the service writes it") << "iw"
                                                     << "iw-IL";
    QTest::newRow("legacy Javanese code") << "jw"
                                          << "jv-ID";
    // The expected tag may change the language part too, not just add a region, so a rule that
    // only appends one would fail here.
    QTest::newRow("Tagalog is recognised as Filipino") << "tl"
                                                       << "fil-PH";
    QTest::newRow("simplified Chinese is Mandarin") << "zh-cn"
                                                    << "cmn-Hans-CN";
    QTest::newRow("traditional Chinese is Mandarin in Taiwan") << "zh-tw"
                                                               << "cmn-Hant-TW";
    QTest::newRow("Norwegian as the service writes it") << "no"
                                                        << "no-NO";
    QTest::newRow("Punjabi names its script") << "pa"
                                              << "pa-Guru-IN";
    QTest::newRow("no known tag: passed on") << "haw"
                                             << "haw";
}

void TestSpeechProtocol::language_tags()
{
    QFETCH(QString, code);
    QFETCH(QString, tag);
    QCOMPARE(speech_language_tag(code), tag);
    // A code handed back unchanged counts as unsupported: "it" becomes "it-IT" and is supported,
    // while "haw" stays "haw" and is not.
    QCOMPARE(speech_language_supported(code), tag != code);
}

void TestSpeechProtocol::languages_without_a_model_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : {"haw", "eo", "la", "cy", "ga", "mt", "yi", "zz"})
        QTest::newRow(code) << code;
}

void TestSpeechProtocol::languages_without_a_model()
{
    QFETCH(QString, code);
    QVERIFY(!speech_language_supported(code));
}

void TestSpeechProtocol::request_body()
{
    // The length is given because the bytes include zeros; without it the array would end at the
    // first one, after the four letters.
    const QByteArray flac("fLaC\0\0\x01\x02", 8);
    const QJsonObject body =
        QJsonDocument::fromJson(build_recognize_body(flac, 16000, "iw-IL")).object();
    const QJsonObject config = body.value("config").toObject();
    QCOMPARE(config.value("encoding").toString(), QStringLiteral("FLAC"));
    QCOMPARE(config.value("sampleRateHertz").toInt(), 16000);
    QCOMPARE(config.value("languageCode").toString(), QStringLiteral("iw-IL"));
    QCOMPARE(config.value("enableAutomaticPunctuation"), QJsonValue(true));
    // The exact count makes an added config field fail here, even when the four above are right.
    QCOMPARE(config.size(), 4);
    QCOMPARE(QByteArray::fromBase64(
                 body.value("audio").toObject().value("content").toString().toLatin1()),
             flac);
}

void TestSpeechProtocol::answers_data()
{
    using Kind = Heard;
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("one result: its first alternative, unchanged")
        << 200
        << QByteArray(
               R"({"results":[{"alternatives":[{"transcript":" buongiorno a tutti ",)"
               R"("confidence":0.9},{"transcript":"buon giorno"}]}],"totalBilledTime":"2s"})")
        << Kind::Transcript << " buongiorno a tutti ";
    // Here each piece is trimmed, unlike the single result above, and the two results with nothing
    // to say add no extra space: "buongiorno", " come stai " and "oggi?" give one space at each
    // join.
    QTest::newRow("several results joined in order by single spaces")
        << 200
        << QByteArray(R"({"results":[{"alternatives":[{"transcript":"buongiorno"},)"
                      R"({"transcript":"buon giorno"}]},{"alternatives":[{"transcript":" come )"
                      R"(stai "}]},{"alternatives":[]},{"alternatives":[{"confidence":0.2}]},)"
                      R"({"alternatives":[{"transcript":"oggi?"}]}]})")
        << Kind::Transcript << "buongiorno come stai oggi?";
    // An alternative without a transcript is still an answer, with empty text; only when there is
    // no alternative at all does the outcome become Unintelligible, as in the next three rows.
    QTest::newRow("empty transcript left out of the JSON")
        << 200 << QByteArray(R"({"results":[{"alternatives":[{"confidence":0.1}]}]})")
        << Kind::Transcript << "";
    QTest::newRow("no results") << 200 << QByteArray(R"({"totalBilledTime":"1s"})")
                                << Kind::Unintelligible << "Impossibile capire l'audio";
    QTest::newRow("empty results") << 200 << QByteArray(R"({"results":[]})") << Kind::Unintelligible
                                   << "Impossibile capire l'audio";
    QTest::newRow("no alternatives") << 200 << QByteArray(R"({"results":[{"alternatives":[]}]})")
                                     << Kind::Unintelligible << "Impossibile capire l'audio";
    QTest::newRow("service error JSON")
        << 400
        << QByteArray(R"({"error":{"code":400,"message":"Invalid recognition 'config': bad )"
                      R"(language code.","status":"INVALID_ARGUMENT"}})")
        << Kind::RequestFailed
        << "Invalid recognition 'config': bad language code. (codice HTTP 400)";
    // Text from the service can hold %1 or %2, so the status must not be added by a replacement
    // that would fill those markers as well. The raw string needs the x delimiter because the body
    // itself contains a parenthesis followed by a quote.
    QTest::newRow("service message with place markers, verbatim")
        << 400 << QByteArray(R"x({"error":{"code":400,"message":"Bad %1 of %2 (%0)"}})x")
        << Kind::RequestFailed << "Bad %1 of %2 (%0) (codice HTTP 400)";
    // Their start, before the letter whose accent straddles the limit, and "…".
    const QByteArray words = QByteArray(499, 'a') + "e\xCC\x81" + QByteArray(1'000'000, 'b');
    // The 499 letters and the "e" make 500 characters and the combining accent is the 501st.
    // Cutting at 500 would strip the accent from its letter, so the "e" goes too and 499 letters
    // remain before the ellipsis.
    QTest::newRow("a megabyte of the service's words, cut")
        << 400 << QByteArray(R"({"error":{"code":400,"message":")" + words + R"("}})")
        << Kind::RequestFailed << QString(499, u'a') + QStringLiteral("… (codice HTTP 400)");
    // An error object makes the request fail even under status 200, and the message then carries
    // no HTTP code.
    QTest::newRow("a megabyte in a 200 answer, cut")
        << 200 << QByteArray(R"({"error":{"message":")" + words + R"("}})") << Kind::RequestFailed
        << QString(499, u'a') + u'…';
    QTest::newRow("HTTP error without JSON")
        << 500 << QByteArray("<html>Internal error</html>") << Kind::RequestFailed
        << "il servizio ha risposto con il codice HTTP 500.";
    QTest::newRow("unreadable answer")
        << 200 << QByteArray("{\"results\": [") << Kind::RequestFailed
        << "il servizio ha dato una risposta non valida.";
    // One malformed result spoils the whole answer: the readable "a" before it is not returned as
    // a partial transcript.
    QTest::newRow("transcript of the wrong type")
        << 200
        << QByteArray(R"({"results":[{"alternatives":[{"transcript":"a"}]},)"
                      R"({"alternatives":[{"transcript":5}]}]})")
        << Kind::RequestFailed << "il servizio ha dato una risposta non valida.";
}

void TestSpeechProtocol::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(Heard, kind);
    QFETCH(QString, text);
    const Transcription outcome = parse_recognize_answer(status, body);
    QCOMPARE(heard_of(outcome), kind);
    QCOMPARE(text_of(outcome), text);
}

void TestSpeechProtocol::settings_name_what_is_missing_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QString>("named");
    QTest::newRow("no key") << QByteArray() << QByteArray() << "TRADUTTORE_SPEECH_KEY";
    QTest::newRow("blank key") << QByteArray(" \n") << QByteArray() << "TRADUTTORE_SPEECH_KEY";
    // The key is filled in so that the URL is the only thing left to complain about.
    QTest::newRow("bad URL") << QByteArray("k") << QByteArray("::nope") << "TRADUTTORE_SPEECH_URL";
    QTest::newRow("complete") << QByteArray("k") << QByteArray("http://127.0.0.1:1/x") << "";
}

void TestSpeechProtocol::settings_name_what_is_missing()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, url);
    QFETCH(QString, named);
    qputenv("TRADUTTORE_SPEECH_KEY", key);
    qputenv("TRADUTTORE_SPEECH_URL", url);
    const SpeechSettings settings = SpeechSettings::from_environment();
    // Unset before the checks, since a failing QVERIFY or QCOMPARE returns at once and would leave
    // both variables set for later rows. The settings were already read above.
    qunsetenv("TRADUTTORE_SPEECH_KEY");
    qunsetenv("TRADUTTORE_SPEECH_URL");
    const auto problem = settings.problem();
    // An empty name in the row means that no problem is expected.
    QCOMPARE(problem.has_value(), !named.isEmpty());
    if (problem) {
        QVERIFY(problem->message.contains(named));
        QCOMPARE(problem->kind, named == u"TRADUTTORE_SPEECH_KEY" ? RecognitionFailure::Key
                                                                  : RecognitionFailure::Setting);
    }
    // An empty URL variable falls back to the built-in address and is not reported as a problem.
    if (url.isEmpty())
        QCOMPARE(settings.url, QUrl(QString::fromLatin1(kSpeechRecognizeUrl)));
}

void TestSpeechProtocol::flac_is_lossless_and_smaller()
{
    SKIP_WITHOUT_HOST_AUDIO_TOOLS();
    QString error;
    const QByteArray pcm = dictation_audio::silence(300) +
                           dictation_audio::speech(QStringLiteral("Vorrei un caffè."), &error) +
                           dictation_audio::noise(300, 200);
    // At 16-bit mono and 16000 Hz, 20000 bytes are 10000 samples, or 0.625 seconds. If the
    // recording is too short, the synthesiser's error is what gets printed.
    QVERIFY2(pcm.size() > 20000, qPrintable(error));

    const RecognitionResult<QByteArray> encoded = encode_flac(pcm, 16000);
    QVERIFY2(encoded, qPrintable(encoded.message()));
    const QByteArray &flac = *encoded;
    QVERIFY(flac.startsWith("fLaC"));
    // The result must be under three quarters of the input: 40000 bytes of samples have to shrink
    // below 30000.
    QVERIFY(flac.size() < pcm.size() * 3 / 4);

    // STREAMINFO: 20 bits of sample rate, then channels, bits, 36 bits of samples.
    const auto byte = [&](int i) { return quint64(quint8(flac.at(8 + i))); };
    // The offset of 8 in byte() skips the "fLaC" marker and the 4-byte block header. For 16000, or
    // 0x03E80, the three bytes give 0x03 << 12 = 12288, 0xE8 << 4 = 3712 and a high half of 0,
    // which add up to 16000.
    QCOMPARE(int((byte(10) << 12 | byte(11) << 4 | byte(12) >> 4)), 16000);
    // The mask keeps the low four bits of byte 13, the top of the 36-bit count; its high bits
    // belong to the sample size. The bytes are widened to 64 bits because a shift by 32 would be
    // undefined on a 32-bit int.
    const quint64 samples =
        (byte(13) & 0x0f) << 32 | byte(14) << 24 | byte(15) << 16 | byte(16) << 8 | byte(17);
    // Two bytes make one sample, so 40000 bytes must be announced as 20000.
    QCOMPARE(qint64(samples), qint64(pcm.size() / 2));

    // Decoded by another program, it gives back the samples exactly.
    QTemporaryDir dir;
    QFile file(dir.filePath("u.flac"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(flac);
    // Closing writes out what is still buffered, so that sox reads the whole stream.
    file.close();
    QProcess sox;
    // Asks for headerless signed 16-bit samples on standard output, the same layout as pcm, so the
    // two can be compared byte for byte.
    sox.start("sox", {file.fileName(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
    // This also fails when sox could not be started, before its exit code is looked at.
    QVERIFY(sox.waitForFinished(10000));
    QCOMPARE(sox.exitCode(), 0);
    QCOMPARE(sox.readAllStandardOutput(), pcm);
}

QTEST_GUILESS_MAIN(TestSpeechProtocol)
#include "tst_speech_protocol.moc"
