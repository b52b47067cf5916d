#include "translation/google_translate_protocol.h"

#include <QUrlQuery>
#include <QtTest>

class TestTranslateProtocol : public QObject {
    Q_OBJECT

private slots:
    void web_answers_data();
    void web_answers();
    void cloud_answers_data();
    void cloud_answers();
    void http_failures_data();
    void http_failures();
    void web_request_carries_text_in_body();
    void cloud_request_has_no_key_in_url();
    void chinese_codes_are_mapped();
};

namespace {

QString form_value(const QByteArray &body, const QString &name)
{
    // Form bodies encode spaces as %20 here, so QUrlQuery reads them back as is.
    return QUrlQuery(QString::fromUtf8(body)).queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

void TestTranslateProtocol::web_answers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    QTest::newRow("one segment") << QByteArray(R"([[["Hello","Ciao",null,null,10]],null,"it"])")
                                 << true << "Hello";
    QTest::newRow("segments joined with nothing between")
        << QByteArray(
               R"([[["Good morning. ","Buongiorno. ",null,null,3],["How are you?\n","Come stai?\n",null,null,3]],null,"it"])")
        << true << "Good morning. How are you?\n";
    QTest::newRow("non-string entries skipped")
        << QByteArray(R"([[["A",null],[null,"x"],[42],["B","y"]],null,"it"])") << true << "AB";
    QTest::newRow("null segments give empty text")
        << QByteArray(R"([null,null,"it"])") << true << "";
    QTest::newRow("empty segments list") << QByteArray(R"([[],null,"it"])") << true << "";
    QTest::newRow("non-ASCII") << QByteArray(R"([[["日本語","giapponese"]],null,"it"])") << true
                               << QString::fromUtf8("日本語");
    QTest::newRow("object instead of array") << QByteArray(R"({"sentences":[]})") << false << "";
    QTest::newRow("truncated JSON") << QByteArray(R"([[["Hel)") << false << "";
    QTest::newRow("HTML page") << QByteArray("<html><body>oops</body></html>") << false << "";
    QTest::newRow("empty body") << QByteArray() << false << "";
    QTest::newRow("segments not a list") << QByteArray(R"(["Hello"])") << false << "";
}

void TestTranslateProtocol::web_answers()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const ParsedTranslation parsed = parse_translate_answer(TranslateProtocol::Web, body);
    QCOMPARE(parsed.ok, ok);
    if (ok)
        QCOMPARE(parsed.text, text);
    else
        QVERIFY(
            parsed.error.startsWith(QStringLiteral("il servizio ha dato una risposta non valida")));
}

void TestTranslateProtocol::cloud_answers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    QTest::newRow("translation")
        << QByteArray(R"({"data":{"translations":[{"translatedText":"Hello world"}]}})") << true
        << "Hello world";
    QTest::newRow("entities decoded")
        << QByteArray(
               R"({"data":{"translations":[{"translatedText":"It&#39;s &quot;A&quot; &amp; B &lt;3 &#x263A;"}]}})")
        << true << QString::fromUtf8("It's \"A\" & B <3 ☺");
    QTest::newRow("unknown entity kept")
        << QByteArray(R"({"data":{"translations":[{"translatedText":"&nbsp;x &#0;"}]}})") << true
        << "&nbsp;x &#0;";
    QTest::newRow("empty translation")
        << QByteArray(R"({"data":{"translations":[{"translatedText":""}]}})") << true << "";
    QTest::newRow("no translations")
        << QByteArray(R"({"data":{"translations":[]}})") << false << "";
    QTest::newRow("not JSON") << QByteArray("Bad Gateway") << false << "";
}

void TestTranslateProtocol::cloud_answers()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const ParsedTranslation parsed = parse_translate_answer(TranslateProtocol::Cloud, body);
    QCOMPARE(parsed.ok, ok);
    if (ok)
        QCOMPARE(parsed.text, text);
}

void TestTranslateProtocol::http_failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected_part");

    const QString refusing = QStringLiteral("rifiuta per ora le richieste da questo indirizzo");
    QTest::newRow("429") << 429 << QByteArray("Too Many Requests") << refusing;
    QTest::newRow("403 captcha page")
        << 403 << QByteArray("<html>Our systems have detected unusual traffic</html>") << refusing;
    QTest::newRow("503 captcha page")
        << 503 << QByteArray("\n<!DOCTYPE html><html>sorry</html>") << refusing;
    QTest::newRow("503 plain") << 503 << QByteArray("down") << "errore HTTP 503";
    QTest::newRow("500") << 500 << QByteArray() << "errore HTTP 500";
    QTest::newRow("bad key quotes the service")
        << 400
        << QByteArray(
               R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})")
        << "(HTTP 400 INVALID_ARGUMENT): API key not valid. Please pass a valid API key.";
    QTest::newRow("quota 403 JSON")
        << 403 << QByteArray(R"({"error":{"code":403,"message":"Daily Limit Exceeded"}})")
        << "(HTTP 403): Daily Limit Exceeded";
}

void TestTranslateProtocol::http_failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected_part);
    const QString message = describe_http_failure(status, body);
    QVERIFY2(message.contains(expected_part), qPrintable(message));
}

void TestTranslateProtocol::web_request_carries_text_in_body()
{
    TranslateSettings settings;
    settings.url = QUrl(QString::fromLatin1(kWebTranslateUrl));
    const QString text = QStringLiteral("  a&b=c è 😀 ");
    const TranslateRequest request = build_translate_request(settings, text, "it", "en");
    const QUrlQuery query(request.url);
    QCOMPARE(query.queryItemValue("client"), QStringLiteral("gtx"));
    QCOMPARE(query.queryItemValue("sl"), QStringLiteral("it"));
    QCOMPARE(query.queryItemValue("tl"), QStringLiteral("en"));
    QCOMPARE(query.queryItemValue("dt"), QStringLiteral("t"));
    QVERIFY(!query.hasQueryItem("q"));
    QCOMPARE(form_value(request.body, "q"), text);
}

void TestTranslateProtocol::cloud_request_has_no_key_in_url()
{
    TranslateSettings settings;
    settings.protocol = TranslateProtocol::Cloud;
    settings.url = QUrl(QString::fromLatin1(kCloudTranslateUrl));
    settings.key = "SECRET-KEY";
    const TranslateRequest request = build_translate_request(settings, "ciao", "iw", "jw");
    QVERIFY(!request.url.toString().contains("SECRET"));
    QVERIFY(!request.body.contains("SECRET"));
    QCOMPARE(form_value(request.body, "source"), QStringLiteral("iw"));
    QCOMPARE(form_value(request.body, "target"), QStringLiteral("jw"));
    QCOMPARE(form_value(request.body, "format"), QStringLiteral("text"));
    QCOMPARE(form_value(request.body, "q"), QStringLiteral("ciao"));
}

void TestTranslateProtocol::chinese_codes_are_mapped()
{
    QCOMPARE(service_language_code("zh-cn"), QStringLiteral("zh-CN"));
    QCOMPARE(service_language_code("zh-tw"), QStringLiteral("zh-TW"));
    QCOMPARE(service_language_code("haw"), QStringLiteral("haw"));
}

QTEST_APPLESS_MAIN(TestTranslateProtocol)
#include "tst_translate_protocol.moc"
