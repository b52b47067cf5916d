/*
 * Pins down how translation requests are built and how the answers are read, without touching the
 * network: response bodies are literal bytes and requests are inspected as URL and form body. Most
 * checks are table driven: a data function fills rows with an input and the expected outcome, and
 * the function of the same name, less the suffix, runs once per row. Parsers are judged on success
 * flag, text and sometimes detected language, and HTTP errors on their kind and on part of the
 * Italian message shown to the user. No row depends on another, so rows can be added or reordered
 * freely within their table.
 */
#include "translation/google_translate_protocol.h"

#include <QUrlQuery>
#include <QtTest>

// Qt Test runs each private slot as a test, except that a slot named with the suffix _data is
// called first to fill the table for its partner. The pairing is by name alone, so renaming one
// half leaves the other without rows and its QFETCH calls fail.
class TestTranslateProtocol : public QObject {
    Q_OBJECT

private slots:
    void web_answers_data();
    void web_answers();
    void web_t_answers_data();
    void web_t_answers();
    void web_t_requests_data();
    void web_t_requests();
    void cloud_answers_data();
    void cloud_answers();
    void http_failures_data();
    void http_failures();
    void web_request_method_data();
    void web_request_method();
    void cloud_request_has_no_key_in_url();
    void chinese_codes_are_mapped();
    void client_lists_data();
    void client_lists();
    void block_answers_data();
    void block_answers();
};

// Both types travel through test columns, which hold their values as QVariant, so they are
// declared to the meta-type system.
Q_DECLARE_METATYPE(TranslateProtocol)
Q_DECLARE_METATYPE(TranslationFailure)

namespace {

// An HTML page with the "unusual traffic" wording. The same bytes are served under several
// statuses, so the rows that use them differ in the status or protocol and not in the content.
QByteArray fake_block_page()
{
    return "<!DOCTYPE html><html><body>Our systems have detected unusual traffic from your "
           "computer network.</body></html>";
}

// An absent field and an empty one both come back as an empty string, so a test that a field is
// missing has to use hasQueryItem instead.
QString form_value(const QByteArray &body, const QString &name)
{
    // Form bodies encode spaces as %20 here, so QUrlQuery reads them back as is.
    return QUrlQuery(QString::fromUtf8(body)).queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

// The expected answer is an array whose first element lists segments, each with the translation at
// index 0 and the source at index 1. String literals may be streamed into QString columns because
// Qt Test converts them.
void TestTranslateProtocol::web_answers_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    QTest::newRow("one segment") << QStringLiteral("ciao")
                                 << QByteArray(R"([[["Hello","Ciao",null,null,10]],null,"it"])")
                                 << true << "Hello";
    // The blank after "morning." and the final newline belong to the segments themselves, so a
    // parser that trimmed or added separators would fail here.
    QTest::newRow("segments joined with nothing between")
        << QStringLiteral("ciao")
        << QByteArray(
               R"([[["Good morning. ","Buongiorno. ",null,null,3],["How are you?\n","Come stai?\n",null,null,3]],null,"it"])")
        << true << "Good morning. How are you?\n";
    // Of the four segments only "A" and "B" have a string at index 0. The null and the 42 are
    // passed over without failing the whole answer, giving "AB".
    QTest::newRow("non-string entries skipped")
        << QStringLiteral("ciao")
        << QByteArray(R"([[["A",null],[null,"x"],[42],["B","y"]],null,"it"])") << true << "AB";
    // A text that is not blank never comes back as nothing.
    QTest::newRow("null segments for blanks")
        << QStringLiteral(" \n\t ") << QByteArray(R"([null,null,"it"])") << true << "";
    // The same null list is accepted in the row above because the text sent was only whitespace.
    // Here "ciao" was sent, so an empty result counts as an invalid answer.
    QTest::newRow("null segments for a text")
        << QStringLiteral("ciao") << QByteArray(R"([null,null,"en"])") << false << "";
    QTest::newRow("empty segments list for a text")
        << QStringLiteral("ciao") << QByteArray(R"([[],null,"it"])") << false << "";
    // Skipping non-string pieces leaves nothing, and the check for an empty result must come after
    // the joining to catch this.
    QTest::newRow("only null pieces for a text")
        << QStringLiteral("ciao") << QByteArray(R"([[[null,"ciao"]],null,"it"])") << false << "";
    QTest::newRow("non-ASCII") << QStringLiteral("ciao")
                               << QByteArray(R"([[["日本語","giapponese"]],null,"it"])") << true
                               << QString::fromUtf8("日本語");
    QTest::newRow("object instead of array")
        << QStringLiteral("ciao") << QByteArray(R"({"sentences":[]})") << false << "";
    QTest::newRow("truncated JSON")
        << QStringLiteral("ciao") << QByteArray(R"([[["Hel)") << false << "";
    QTest::newRow("HTML page") << QStringLiteral("ciao")
                               << QByteArray("<html><body>oops</body></html>") << false << "";
    QTest::newRow("empty body") << QStringLiteral("ciao") << QByteArray() << false << "";
    // The outer value is an array, as it should be, but its first element is a string where the
    // list of segments belongs.
    QTest::newRow("segments not a list")
        << QStringLiteral("ciao") << QByteArray(R"(["Hello"])") << false << "";
}

// The sent text is passed to the parser along with the body, since it decides whether an empty
// translation is acceptable.
void TestTranslateProtocol::web_answers()
{
    QFETCH(QString, sent);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const TranslationResult parsed = parse_translate_answer(TranslateProtocol::Web, body, sent);
    // QCOMPARE returns from the function on a mismatch, so the result is dereferenced below only
    // when it really holds a text.
    QCOMPARE(parsed.ok(), ok);
    if (ok)
        QCOMPARE(*parsed, text);
    else
        QVERIFY(parsed.message().startsWith(
            QStringLiteral("il servizio ha dato una risposta non valida")));
}

void TestTranslateProtocol::cloud_answers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    QTest::newRow("translation")
        << QByteArray(R"({"data":{"translations":[{"translatedText":"Hello world"}]}})") << true
        << "Hello world";
    // Named, decimal and hexadecimal entities are all covered: &#39; becomes an apostrophe and
    // &#x263A; becomes ☺.
    QTest::newRow("entities decoded")
        << QByteArray(
               R"({"data":{"translations":[{"translatedText":"It&#39;s &quot;A&quot; &amp; B &lt;3 &#x263A;"}]}})")
        << true << QString::fromUtf8("It's \"A\" & B <3 ☺");
    // An entity outside the decoded set, or one naming the null character, stays in the text
    // exactly as received instead of being dropped.
    QTest::newRow("unknown entity kept")
        << QByteArray(R"({"data":{"translations":[{"translatedText":"&nbsp;x &#0;"}]}})") << true
        << "&nbsp;x &#0;";
    // The test always sends "ciao", so an empty string is a failure here by the same rule as for
    // the web answers.
    QTest::newRow("empty translation of a text")
        << QByteArray(R"({"data":{"translations":[{"translatedText":""}]}})") << false << "";
    QTest::newRow("no translations")
        << QByteArray(R"({"data":{"translations":[]}})") << false << "";
    QTest::newRow("not JSON") << QByteArray("Bad Gateway") << false << "";
}

void TestTranslateProtocol::cloud_answers()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const TranslationResult parsed =
        parse_translate_answer(TranslateProtocol::Cloud, body, QStringLiteral("ciao"));
    // For failures only the flag is compared. The wording of the message is not checked here,
    // unlike in web_answers.
    QCOMPARE(parsed.ok(), ok);
    if (ok)
        QCOMPARE(*parsed, text);
}

// The expected message is a fragment and need not be the whole text. The same status can lead to
// different kinds depending on the protocol and the body, which is what most of these rows tell
// apart.
void TestTranslateProtocol::http_failures_data()
{
    QTest::addColumn<TranslateProtocol>("protocol");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected_part");
    QTest::addColumn<TranslationFailure>("kind");

    // What avoids the block, never an invitation to ask again.
    const QString refusing = QStringLiteral(
        "il servizio gratuito di Google Traduttore ha rifiutato per ora le richieste da questo "
        "computer (HTTP %1). Lo evita una chiave di Google Cloud Translation impostata in "
        "TRADUTTORE_TRANSLATE_KEY, oppure il motore LibreTranslate "
        "(TRADUTTORE_TRANSLATE_ENGINE=libretranslate).");
    QTest::newRow("429") << TranslateProtocol::Web << 429 << QByteArray("Too Many Requests")
                         << refusing.arg(429) << TranslationFailure::Blocked;
    QTest::newRow("403 captcha page")
        << TranslateProtocol::Web << 403
        << QByteArray("<html>Our systems have detected unusual traffic</html>") << refusing.arg(403)
        << TranslationFailure::Blocked;
    // This body lacks the "unusual traffic" phrase and starts with a newline, so an HTML page has
    // to be recognised by its markup, past leading whitespace.
    QTest::newRow("503 captcha page")
        << TranslateProtocol::Web << 503 << QByteArray("\n<!DOCTYPE html><html>sorry</html>")
        << refusing.arg(503) << TranslationFailure::Blocked;
    // Same protocol and status as the row above, but plain text instead of a page, so it is an
    // ordinary HTTP error and not a block.
    QTest::newRow("503 plain") << TranslateProtocol::Web << 503 << QByteArray("down")
                               << "errore HTTP 503" << TranslationFailure::Refused;
    QTest::newRow("500") << TranslateProtocol::Web << 500 << QByteArray() << "errore HTTP 500"
                         << TranslationFailure::Refused;
    // A 400 with INVALID_ARGUMENT is not enough to blame the key: a later row with that status is
    // Refused. Here the message text is what marks it as a key problem.
    QTest::newRow("bad key quotes the service")
        << TranslateProtocol::Cloud << 400
        << QByteArray(
               R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})")
        << "TRADUTTORE_TRANSLATE_KEY non è valida: copiala di nuovo dalla console di Google Cloud "
           "(API e servizi, Credenziali). Risposta del servizio: API key not valid. Please pass a "
           "valid API key."
        << TranslationFailure::Key;

    // With a key the user's own quota is used up: no advice to set a key.
    const QString quota = QStringLiteral(
        "la chiave impostata in TRADUTTORE_TRANSLATE_KEY ha superato la sua quota (HTTP %1). "
        "Riprova più tardi oppure aumenta la quota del progetto nella console di Google Cloud.");
    QTest::newRow("key: 403 daily limit")
        << TranslateProtocol::Cloud << 403
        << QByteArray(
               R"({"error":{"code":403,"message":"Daily Limit Exceeded","errors":[{"reason":"dailyLimitExceeded"}]}})")
        << quota.arg(403) + " Risposta del servizio: Daily Limit Exceeded"
        << TranslationFailure::Quota;
    // There is no "errors" list with a reason here, so the quota has to be recognised from the
    // message.
    QTest::newRow("key: 403 user rate limit")
        << TranslateProtocol::Cloud << 403
        << QByteArray(R"({"error":{"code":403,"message":"User Rate Limit Exceeded"}})")
        << quota.arg(403) + " Risposta del servizio: User Rate Limit Exceeded"
        << TranslationFailure::Quota;
    // The body contains )" after %0, which would end a plain raw string early, hence the j
    // delimiter. The service text is appended after arg() has filled the status, so its own %1 and
    // %2 are not taken for placeholders.
    QTest::newRow("key: 429 resource exhausted, service text verbatim")
        << TranslateProtocol::Cloud << 429
        << QByteArray(
               R"j({"error":{"code":429,"message":"Quota %1 exceeded for '%2' (%0)","status":"RESOURCE_EXHAUSTED"}})j")
        << quota.arg(429) + " Risposta del servizio: Quota %1 exceeded for '%2' (%0)"
        << TranslationFailure::Quota;
    // Without a JSON error there is nothing to quote, so the message has no "Risposta del
    // servizio" part. On the web protocol the same status and body give Blocked instead of Quota.
    QTest::newRow("key: bare 429")
        << TranslateProtocol::Cloud << 429 << QByteArray("Too Many Requests") << quota.arg(429)
        << TranslationFailure::Quota;
    // A 403 with a key is not a quota or key problem by itself. When the body names neither, the
    // status name and the service's own message are passed on.
    QTest::newRow("key: 403 naming no key problem quotes the service")
        << TranslateProtocol::Cloud << 403
        << QByteArray(
               R"({"error":{"code":403,"message":"The caller does not have permission","status":"PERMISSION_DENIED"}})")
        << "il servizio ha rifiutato la richiesta (HTTP 403 PERMISSION_DENIED): The caller does "
           "not have permission"
        << TranslationFailure::Refused;
    // The phrase of the block page inside a JSON error does not make it a block. Matching on the
    // words alone would give the wrong kind here.
    QTest::newRow("key: 403 naming unusual traffic quotes the service")
        << TranslateProtocol::Cloud << 403
        << QByteArray(
               R"({"error":{"code":403,"message":"Blocked: unusual traffic from project 1.","status":"PERMISSION_DENIED"}})")
        << "(HTTP 403 PERMISSION_DENIED): Blocked: unusual traffic from project 1."
        << TranslationFailure::Refused;
    // An HTML page is treated as a block even when a key is in use. The advice is then to retry
    // later, which the web protocol's messages must not contain.
    QTest::newRow("key: block page")
        << TranslateProtocol::Cloud << 503 << fake_block_page()
        << "il servizio rifiuta per ora le richieste da questo indirizzo (HTTP 503). Riprova più "
           "tardi."
        << TranslationFailure::Blocked;
    // Markers appear in both the message and the status. If the text were built with chained arg()
    // calls, a value inserted early could have its %2 or %3 replaced by a later one.
    QTest::newRow("service text with markers verbatim")
        << TranslateProtocol::Web << 400
        << QByteArray(R"({"error":{"code":400,"message":"bad %1 %2 %0","status":"%3"}})")
        << "il servizio ha rifiutato la richiesta (HTTP 400 %3): bad %1 %2 %0"
        << TranslationFailure::Refused;

    // A megabyte of the service's words: their start, cut before the
    // character that straddles the limit (a surrogate pair, a letter with its
    // accent), and "…".
    const auto long_error = [](const QByteArray &straddling, const char *reason) {
        // The 499 letters put the straddling character at position 500 in UTF-16 units, with its
        // second unit at 501. The reason text goes inside the error object, after the status, so
        // the whole body must be parsed to see it.
        return R"({"error":{"code":400,"message":")" + QByteArray(499, 'a') + straddling +
               QByteArray(1'000'000, 'b') + R"(","status":"INVALID_ARGUMENT")" + reason + "}}";
    };
    // Cutting at 500 units would leave half a surrogate pair or an "e" without its accent, so the
    // whole character goes: 499 letters and then the ellipsis.
    const QString cut = QString(499, u'a') + u'…';
    QTest::newRow("a megabyte of the service's words is cut")
        << TranslateProtocol::Cloud << 400 << long_error("\xF0\x9F\x98\x80", "")
        << "(HTTP 400 INVALID_ARGUMENT): " + cut << TranslationFailure::Refused;
    // The message is again filler, so the key problem can be known only from the reason in the
    // details list. The row before, with the same status and no details, is Refused.
    QTest::newRow("a megabyte after key advice is cut")
        << TranslateProtocol::Cloud << 400
        << long_error("e\xCC\x81",
                      R"(,"details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo",)"
                      R"("reason":"API_KEY_INVALID"}])")
        << "(API e servizi, Credenziali). Risposta del servizio: " + cut << TranslationFailure::Key;
}

void TestTranslateProtocol::http_failures()
{
    QFETCH(TranslateProtocol, protocol);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected_part);
    QFETCH(TranslationFailure, kind);
    const Failure<TranslationFailure> failure = describe_http_failure(protocol, status, body);
    const QString &message = failure.message;
    QCOMPARE(failure.kind, kind);
    // On failure at most 1000 characters are printed, so a message that was not shortened does not
    // flood the test log.
    QVERIFY2(message.contains(expected_part), qPrintable(message.left(1000)));
    // A box laid out at once, whatever the service wrote.
    QVERIFY2(message.size() < 1000, qPrintable(QString::number(message.size())));
    // A web message may not tell the user to retry, and the check below keeps advice to set a key
    // away from users who already have one.
    QVERIFY2(!message.contains(u"Riprova") || protocol == TranslateProtocol::Cloud,
             qPrintable(message));
    if (protocol == TranslateProtocol::Cloud)
        QVERIFY2(!message.contains(u"imposta una chiave"), qPrintable(message));
}

// Here the outer array holds one entry per text sent, either a bare string or a pair of text and
// detected language.
void TestTranslateProtocol::web_t_answers_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detected");

    QTest::newRow("a string per q")
        << QStringLiteral("ciao") << QByteArray(R"(["Hello"])") << true << "Hello"
        << "";
    QTest::newRow("with sl=auto, text and language")
        << QStringLiteral("ciao") << QByteArray(R"([["Hello","it"]])") << true << "Hello"
        << "it";
    // Both entry shapes may be mixed. "A ", "B" and "C" join to "A BC", and the later "fr" does
    // not replace "it".
    QTest::newRow("entries joined in order, the first language kept")
        << QStringLiteral("ciao") << QByteArray(R"([["A ","it"],["B","fr"],"C"])") << true << "A BC"
        << "it";
    QTest::newRow("blanks may come back as nothing")
        << QStringLiteral(" \n") << QByteArray(R"([""])") << true << ""
        << "";
    QTest::newRow("nothing for a text")
        << QStringLiteral("ciao") << QByteArray(R"([])") << false << ""
        << "";
    QTest::newRow("an empty string for a text")
        << QStringLiteral("ciao") << QByteArray(R"([["","it"]])") << false << ""
        << "";
    // Unlike the segments of the other web format, an entry without a string makes the whole
    // answer invalid instead of being skipped.
    QTest::newRow("an entry without text")
        << QStringLiteral("ciao") << QByteArray(R"([[null,"it"]])") << false << ""
        << "";
    QTest::newRow("a number") << QStringLiteral("ciao") << QByteArray(R"([42])") << false << ""
                              << "";
    // The first entry is itself a list whose first element is an array, not a string. Accepting it
    // would mean confusing the two web formats.
    QTest::newRow("the single endpoint's shape")
        << QStringLiteral("ciao") << QByteArray(R"([[["Hello","ciao"]],null,"it"])") << false << ""
        << "";
    QTest::newRow("an object") << QStringLiteral("ciao") << QByteArray(R"({"text":"Hello"})")
                               << false << ""
                               << "";
    QTest::newRow("block page") << QStringLiteral("ciao")
                                << QByteArray("<html>unusual traffic</html>") << false << ""
                                << "";
}

void TestTranslateProtocol::web_t_answers()
{
    QFETCH(QString, sent);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, detected);
    // Starting from "unset" proves that the parser writes the output: rows that expect an empty
    // language would fail if it left the variable alone.
    QString language = QStringLiteral("unset");
    const TranslationResult parsed = parse_web_t_answer(body, sent, &language);
    QCOMPARE(parsed.ok(), ok);
    if (!ok) {
        QVERIFY(parsed.message().startsWith(
            QStringLiteral("il servizio ha dato una risposta non valida")));
        return;
    }
    QCOMPARE(*parsed, text);
    QCOMPARE(language, detected);
}

void TestTranslateProtocol::web_t_requests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("pieces"); // as few as the URL's limit allows

    QTest::newRow("a short text, one GET") << QStringLiteral("ciao & a+b = c") << "auto" << 1;
    // Each sentence is 20 characters but 28 bytes once its four blanks become %20, so 200 of them
    // take 5600 bytes. Counting characters instead of encoded bytes would cut too late.
    QTest::newRow("sentences too long for one URL")
        << QStringLiteral("Una frase di prova. ").repeated(200) << "it" << 4;
    // Eight characters of three UTF-8 bytes each, percent-encoded, make 72 bytes, and 120 repeats
    // make 8640. The text has no ASCII full stop, so the sentence check in the test does not apply
    // to it.
    QTest::newRow("CJK, nine bytes a character")
        << QString::fromUtf8("日本語の文です。").repeated(120) << "ja" << 5;
    // With no sentence end or blank to cut at, the word itself has to be split.
    QTest::newRow("one word longer than a URL") << QString(4000, u'x') << "it" << 3;
}

void TestTranslateProtocol::web_t_requests()
{
    QFETCH(QString, text);
    QFETCH(QString, from);
    QFETCH(int, pieces);

    const TranslateSettings settings;
    // The test relies on the T route being the last one for default settings. The next line stops
    // it at once if that order changes.
    const WebRoute route = web_routes(settings).last();
    QCOMPARE(route.api, WebApi::T);
    const QStringList cut = web_get_pieces(settings, text, from, "zh-cn", route);
    QCOMPARE(cut.size(), pieces);
    // Joining with nothing between must restore the text exactly, so blanks at the cuts have to
    // stay in one of the pieces.
    QCOMPARE(cut.join(QString()), text);
    for (const QString &piece : cut) {
        // Uses the same settings, languages and route as the cutting did, since all of them take
        // up room in the URL whose size is checked.
        const TranslateRequest request =
            build_translate_request(settings, piece, from, "zh-cn", route);
        QVERIFY(!request.post);
        QVERIFY(request.body.isEmpty());
        QVERIFY(request.url.toEncoded().size() <= kMaxGetUrlBytes);
        QCOMPARE(request.url.toString(QUrl::RemoveQuery),
                 QStringLiteral("https://clients5.google.com/translate_a/t"));
        const QUrlQuery query(request.url);
        QCOMPARE(query.queryItemValue("client"), QStringLiteral("dict-chrome-ex"));
        QCOMPARE(query.queryItemValue("sl"), from);
        QCOMPARE(query.queryItemValue("tl"), QStringLiteral("zh-CN"));
        QVERIFY(!query.hasQueryItem("dt"));
        QCOMPARE(query.queryItemValue("q", QUrl::FullyDecoded), piece);
        // Cut at a sentence's end where there is one.
        if (text.contains(u'.') && piece != cut.last())
            QVERIFY2(piece.endsWith(QStringLiteral(". ")), qPrintable(piece.right(10)));
    }
}

void TestTranslateProtocol::web_request_method_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("extra"); // characters added to reach the GET limit; -1: none
    QTest::addColumn<bool>("post");

    // Leading, trailing and doubled characters of this text test the encoding: blanks, "&", "=",
    // "+", an accented letter and an emoji must all come back unchanged.
    const QString mixed = QStringLiteral("  a&b=c+d è 😀 ");
    QTest::newRow("short text") << mixed << -1 << false;
    QTest::newRow("URL at the limit") << mixed << 0 << false;
    QTest::newRow("URL one byte over") << mixed << 1 << true;
    QTest::newRow("a chunk of 5000") << QString(5000, u'x') << -1 << true;
}

void TestTranslateProtocol::web_request_method()
{
    QFETCH(QString, text);
    QFETCH(int, extra);
    QFETCH(bool, post);

    TranslateSettings settings;
    const WebRoute route{QUrl(QString::fromLatin1(kWebTranslateSiteUrl)), QStringLiteral("at")};
    // A first request measures the URL with the unpadded text. Padding with limit - base + extra
    // letters then gives a URL of exactly limit + extra bytes: extra 0 still fits a GET, extra 1
    // needs a POST.
    if (extra >= 0) {
        // Each 'x' adds one byte to the URL.
        const qsizetype base =
            build_translate_request(settings, text, "it", "en", route).url.toEncoded().size();
        // Without room left the padding count would not be positive and the rows would no longer
        // test the limit.
        QVERIFY(base < kMaxGetUrlBytes);
        text += QString(kMaxGetUrlBytes - base + extra, u'x');
    }
    const TranslateRequest request = build_translate_request(settings, text, "it", "en", route);
    QCOMPARE(request.post, post);
    const QUrlQuery query(request.url);
    QCOMPARE(request.url.host(), QStringLiteral("translate.google.com"));
    QCOMPARE(query.queryItemValue("client"), QStringLiteral("at"));
    QCOMPARE(query.queryItemValue("sl"), QStringLiteral("it"));
    QCOMPARE(query.queryItemValue("tl"), QStringLiteral("en"));
    QCOMPARE(query.queryItemValue("dt"), QStringLiteral("t"));
    // In a POST only the text moves to the body. Client, languages and dt stay in the URL, as
    // checked above for both methods.
    if (post) {
        QVERIFY(!query.hasQueryItem("q"));
        QCOMPARE(form_value(request.body, "q"), text);
    } else {
        QVERIFY(request.body.isEmpty());
        QVERIFY(request.url.toEncoded().size() <= kMaxGetUrlBytes);
        // Every character of the text percent-encoded: "+" is no blank, "&" no separator.
        QVERIFY(!request.url.toEncoded().contains('+'));
        QCOMPARE(query.queryItemValue("q", QUrl::FullyDecoded), text);
    }
}

// The key must appear in neither the URL nor the form body. The codes "iw" and "jw" must reach the
// service unchanged.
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

    // The language to be found by the service: no source at all.
    const TranslateRequest detect = build_translate_request(settings, "ciao", "auto", "en");
    QVERIFY(!QUrlQuery(QString::fromUtf8(detect.body)).hasQueryItem("source"));
    QCOMPARE(form_value(detect.body, "target"), QStringLiteral("en"));
}

// The region part is put in capitals for the two Chinese codes, while a code such as "haw" passes
// through as it is.
void TestTranslateProtocol::chinese_codes_are_mapped()
{
    QCOMPARE(service_language_code("zh-cn"), QStringLiteral("zh-CN"));
    QCOMPARE(service_language_code("zh-tw"), QStringLiteral("zh-TW"));
    QCOMPARE(service_language_code("haw"), QStringLiteral("haw"));
}

void TestTranslateProtocol::client_lists_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("clients");

    QTest::newRow("one id") << "gtx" << QStringList{"gtx"};
    QTest::newRow("a list in its order")
        << "at, gtx ,dict-chrome-ex" << QStringList{"at", "gtx", "dict-chrome-ex"};
    QTest::newRow("repeats and empty items dropped") << ",at,,at," << QStringList{"at"};
    // "a&sl=xx" placed in a query would add a second sl parameter, and "b c" contains a blank.
    // Letters, digits, "_", "." and, from the list above, "-" are accepted, and a bad item does
    // not discard the rest.
    QTest::newRow("ids that would change the URL dropped")
        << "a&sl=xx,b c,ok_1.x" << QStringList{"ok_1.x"};
    QTest::newRow("nothing usable") << " , " << QStringList{};
}

void TestTranslateProtocol::client_lists()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, clients);
    QCOMPARE(parse_web_clients(setting), clients);
}

// A 429 is a block whatever the body. With 403 and 503 it takes an HTML page, and with 400 and 500
// even that page is not a block.
void TestTranslateProtocol::block_answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("blocked");

    QTest::newRow("429 page") << 429 << fake_block_page() << true;
    QTest::newRow("429 bare") << 429 << QByteArray() << true;
    QTest::newRow("403 page") << 403 << fake_block_page() << true;
    QTest::newRow("503 page") << 503 << fake_block_page() << true;
    QTest::newRow("403 JSON") << 403 << QByteArray(R"({"error":{"code":403}})") << false;
    QTest::newRow("403 JSON naming unusual traffic")
        << 403 << QByteArray(R"({"error":{"code":403,"message":"unusual traffic"}})") << false;
    QTest::newRow("503 plain") << 503 << QByteArray("down") << false;
    QTest::newRow("400 page") << 400 << fake_block_page() << false;
    QTest::newRow("500 page") << 500 << fake_block_page() << false;
}

void TestTranslateProtocol::block_answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, blocked);
    QCOMPARE(is_block_answer(status, body), blocked);
}

// The generated main creates no application object, so code tested here cannot rely on one or on
// an event loop. The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_APPLESS_MAIN(TestTranslateProtocol)
#include "tst_translate_protocol.moc"
