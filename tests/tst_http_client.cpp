/*
 * Sends one fixed POST through the HTTP client to servers started inside the test process and
 * compares the flattened result with what is expected. The exchange helpers turn a result into an
 * Outcome, so a failure and a real answer are checked field by field in the same way. Table-driven
 * tests pair a data function with a test function of the same name, and the column names and types
 * must match between the two. The later tests pass a session in explicitly, because connection
 * reuse, library unloading and proxy lookup all depend on how long a session lives.
 */
#include "platform/http_client.h"
#include "support/fake_http_server.h"
#include "support/proxy_environment.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <algorithm>

// The one HTTP exchange both services use, against answers that real and
// hostile servers give.
class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    void init();
    void hostile_answers_data();
    void hostile_answers();
    void redirects_data();
    void redirects();
    void redirect_targets_data();
    void redirect_targets();
    void endless_redirects_give_up();
    void interruption_stops_a_stalled_request();
    void session_keeps_its_connection();
    void libcurl_goes_with_the_last_session();
    void desktop_proxy_data();
    void desktop_proxy();
    void proxy_asked_once_a_session_data();
    void proxy_asked_once_a_session();
    void transfer_failures_told_data();
    void transfer_failures_told();
};

// Qt Test keeps table cells as QVariant, which can hold these types only once they are declared as
// metatypes.
Q_DECLARE_METATYPE(NetworkFailure)
Q_DECLARE_METATYPE(HttpResponse)

namespace {

// The expected "too large" text spells this out as 64 KiB, so a change here must be made there
// too.
constexpr qint64 kCap = 64 * 1024;

// Seconds, not fractions: a busy machine can take over a second just to open
// a process's first connection, and that must not read as a silent server.
HttpLimits short_limits()
{
    // The silence limit must stay below the deadline. A stalled server then ends as a Timeout at 3
    // seconds, and only a server that keeps sending reaches the Deadline at 5 seconds, a number
    // the expected text also names.
    HttpLimits limits;
    limits.max_body_bytes = kCap;
    limits.inactivity_ms = 3000;
    limits.deadline_ms = 5000;
    return limits;
}

// Takes the response by value and returns the changed copy, so a table row can build its answer in
// one expression. Tail, length and stream size are set together, and a stream size left out means
// endless.
HttpResponse with_tail(HttpResponse r, HttpResponse::Tail tail, qint64 length = -1,
                       qint64 stream = HttpResponse::kEndless)
{
    r.tail = tail;
    r.content_length = length;
    r.stream_bytes = stream;
    return r;
}

// Stands for "a whole answer came" in the tables.
constexpr NetworkFailure kAnswered = NetworkFailure(-1);

// An exchange's result laid flat, for comparing with a table's row.
struct Outcome {
    // The default stands for success, which works only while no real failure has the value -1.
    NetworkFailure failure = kAnswered;
    QString reason; // null exactly when an answer came
    int status = 0;
    QByteArray body;
};

// Posts the body "domanda" and waits for the end. The redirect and proxy tests look for that same
// word on the server's side, so it must change in all of them together.
Outcome exchange(HttpSession &session, const QUrl &url, const HttpLimits &limits)
{
    const OutgoingRequest request{
        url, {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain")}}, {}};
    const HttpResult result = post_and_wait(session, request, "domanda", limits);
    // A failure leaves the status at 0 and the body empty, so a table row for a failure also
    // proves that no part of a broken answer is handed on.
    if (!result)
        return {result.kind(), result.message(), 0, {}};
    return {kAnswered, QString(), result->status, result->body};
}

// The session ends with this call, so nothing carries over to the next exchange. Tests of what a
// session keeps must use the overload above.
Outcome exchange(const QUrl &url, const HttpLimits &limits)
{
    HttpSession session;
    return exchange(session, url, limits);
}

// The variables libproxy reads its answer from under the test's bare
// environment, and those that would point it at a desktop's settings.

} // namespace

// Qt Test forgets the warning rule when a test function ends, so it has to be set again before
// each one rather than once for the whole class.
void TestHttpClient::init()
{
    // Every way of failing is the program's own; Qt must not complain about any.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// Each row gives the server's answer and the whole Outcome it must lead to. Rows that look alike
// differ in what ends the exchange: a size, a silence, a closed connection or the total time.
void TestHttpClient::hostile_answers_data()
{
    using Tail = HttpResponse::Tail;
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<NetworkFailure>("failure");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");

    // Null rather than merely empty, as in an Outcome that holds an answer.
    const QString none;
    const QString timeout = QStringLiteral("il server non ha risposto in tempo.");
    const QString too_large =
        QStringLiteral("la risposta del servizio supera 64 KiB: nessuna risposta vera è così "
                       "grande.");
    const QString cut = QStringLiteral(
        "la risposta del servizio si è interrotta prima della fine (connessione chiusa).");
    // These 19 bytes fall well short of the 100 declared in the rows that use them, so the client
    // can tell that the body is incomplete.
    const QByteArray partial = R"([[["ciao","hello"]])";

    QTest::newRow("whole answer") << HttpResponse{200, "[1]"} << kAnswered << 200
                                  << QByteArray("[1]") << none;
    // An HTTP error status is still an answer: the exchange succeeds and the caller gets both the
    // 429 and its page.
    QTest::newRow("error status keeps its body") << fake_google::block_page(429) << kAnswered << 429
                                                 << fake_google::block_page(429).body << none;
    // The cap is inclusive: 65,536 bytes pass here, while 65,537 fail in the row for one byte
    // over.
    QTest::newRow("body exactly at the cap") << HttpResponse{200, QByteArray(kCap, 'a')}
                                             << kAnswered << 200 << QByteArray(kCap, 'a') << none;
    // With neither a length nor chunks, HTTP marks the end of the body by closing the connection.
    // The same close that means CutOff after a declared length is a normal end here.
    QTest::newRow("answer ends without a length")
        << with_tail({200, "[2]"}, Tail::None, HttpResponse::kNoLength) << kAnswered << 200
        << QByteArray("[2]") << none;
    QTest::newRow("one byte over the cap")
        << HttpResponse{200, QByteArray(kCap + 1, 'a')} << NetworkFailure::TooLarge << 0
        << QByteArray() << too_large;
    QTest::newRow("cut off before the declared length")
        << with_tail({200, partial}, Tail::Close, 100) << NetworkFailure::CutOff << 0
        << QByteArray() << cut;
    QTest::newRow("stall after the headers")
        << with_tail({200, partial}, Tail::Stall, 100) << NetworkFailure::Timeout << 0
        << QByteArray() << timeout;
    // Headers alone do not count as an answer: a status of 200 has arrived, yet the result is a
    // Timeout with status 0.
    QTest::newRow("stall with no body byte")
        << with_tail({200, {}}, Tail::Stall, 100) << NetworkFailure::Timeout << 0 << QByteArray()
        << timeout;
    QTest::newRow("no answer at all") << HttpResponse{200, {}, "text/plain", 0, true}
                                      << NetworkFailure::Timeout << 0 << QByteArray() << timeout;
    QTest::newRow("endless body without a length")
        << with_tail({200, "["}, Tail::Stream, HttpResponse::kNoLength) << NetworkFailure::TooLarge
        << 0 << QByteArray() << too_large;
    // The opening bracket and the 49,999,999 streamed bytes add up to exactly the declared
    // 50,000,000, so the size is the only thing wrong with this answer.
    QTest::newRow("50 MB declared")
        << with_tail({200, "["}, Tail::Stream, 50'000'000, 50'000'000 - 1)
        << NetworkFailure::TooLarge << 0 << QByteArray() << too_large;
    // No header gives the size away here, so the client has to find it by counting what arrives.
    QTest::newRow("50 MB without a length")
        << with_tail({200, "["}, Tail::Stream, HttpResponse::kNoLength, 50'000'000)
        << NetworkFailure::TooLarge << 0 << QByteArray() << too_large;
    QTest::newRow("chunked answer, whole")
        << with_tail({200, "[3]"}, Tail::None, HttpResponse::kChunked) << kAnswered << 200
        << QByteArray("[3]") << none;
    // A chunked body ends with a chunk of size zero. Its absence shows the cut even though no
    // total length was ever declared.
    QTest::newRow("chunked answer cut off")
        << with_tail({200, "[3"}, Tail::Close, HttpResponse::kChunked) << NetworkFailure::CutOff
        << 0 << QByteArray() << cut;
    QTest::newRow("endless 1 MiB chunks")
        << with_tail({200, "["}, Tail::Stream, HttpResponse::kChunked) << NetworkFailure::TooLarge
        << 0 << QByteArray() << too_large;
    // The announced size is the largest signed 64-bit number, so adding even one byte already
    // received to it would overflow such a counter. The result must still be a plain TooLarge.
    HttpResponse huge = with_tail({200, "["}, Tail::Stream, HttpResponse::kChunked);
    huge.huge_chunk = true;
    QTest::newRow("one chunk announcing 0x7FFFFFFFFFFFFFFF bytes")
        << huge << NetworkFailure::TooLarge << 0 << QByteArray() << too_large;
    const QString coded = QStringLiteral(
        "il servizio ha risposto in una codifica non richiesta (gzip): la risposta non si può "
        "leggere.");
    // The body is small, so the refusal can come only from the Content-Encoding header and not
    // from the size.
    HttpResponse gzip{200, fake_google::gzip_zeros(1000)};
    gzip.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    QTest::newRow("gzip body, never asked for")
        << gzip << NetworkFailure::Network << 0 << QByteArray() << coded;
    // Deflate packs zeros at roughly 1000 to 1, so 8 MiB shrink to about 8 KiB. The cap on
    // received bytes would let that through, and it is the refusal of the coding that stops it.
    HttpResponse bomb{200, fake_google::gzip_zeros(8LL * 1024 * 1024)};
    bomb.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    QTest::newRow("gzip bomb under the cap")
        << bomb << NetworkFailure::Network << 0 << QByteArray() << coded;
    // Headers no service sends: ended as soon as they pass the bound.
    const QString headers_too_large =
        QStringLiteral("l'intestazione della risposta è troppo grande.");
    // Each header is only about 21 bytes long, but together they come to some 200 KB. This row
    // tests the bound on the sum, the next one a single oversized line.
    HttpResponse many_headers{200, "[1]"};
    for (int i = 0; i < 10000; ++i)
        many_headers.headers.append({"X-Riga-" + QByteArray::number(i), "valore"});
    QTest::newRow("10,000 headers")
        << many_headers << NetworkFailure::TooLarge << 0 << QByteArray() << headers_too_large;
    HttpResponse huge_header{200, "[1]"};
    huge_header.headers.append({"X-Enorme", QByteArray(1024 * 1024, 'h')});
    QTest::newRow("a header of 1 MiB")
        << huge_header << NetworkFailure::TooLarge << 0 << QByteArray() << headers_too_large;
    // A byte every 100 ms never leaves the 3-second silence the inactivity limit needs, and 5
    // seconds bring only about 50 bytes, far below the cap. That leaves the deadline as the one
    // limit able to end this exchange.
    HttpResponse drip = with_tail({200, "["}, Tail::Drip, HttpResponse::kNoLength);
    drip.drip_interval_ms = 100;
    QTest::newRow("one byte at a time past the deadline")
        << drip << NetworkFailure::Deadline << 0 << QByteArray()
        << QStringLiteral("il servizio non ha completato la risposta entro 5 secondi.");
}

// Plays one row: the server gives the same answer to whatever is asked, and the result, the time
// taken, the request's headers and the fate of the connection are checked in turn.
void TestHttpClient::hostile_answers()
{
    QFETCH(HttpResponse, response);
    QFETCH(NetworkFailure, failure);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);

    FakeHttpServer server([&](const HttpRequest &) { return response; });
    // Started before the exchange so that connecting counts too. With the 5-second deadline and
    // the margin, the limit is 8 seconds.
    QElapsedTimer timer;
    timer.start();
    const Outcome outcome = exchange(server.url(QStringLiteral("/x")), short_limits());
    QCOMPARE(outcome.failure, failure);
    QCOMPARE(outcome.reason, reason);
    // QCOMPARE holds a null and an empty string equal, so the comparison above would miss a
    // failure with a blank reason or an answer with an empty, non-null one. This line tells them
    // apart.
    QCOMPARE(outcome.reason.isNull(), failure == kAnswered);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.body, body);
    // Every way of failing gives up by the deadline, with a margin for a busy machine.
    QVERIFY2(timer.elapsed() < short_limits().deadline_ms + 3000,
             qPrintable(QString::number(timer.elapsed())));
    // Only an uncoded body is asked for.
    QCOMPARE(server.requests().value(0).headers.value("accept-encoding"), QByteArray("identity"));
    // A failed answer's connection is let go at once: nothing goes on draining it.
    if (failure != kAnswered)
        QTRY_COMPARE(server.open_connections(), 0);
}

void TestHttpClient::redirects_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("same_origin");

    // Five codes, each tried across servers and within one, make ten rows.
    for (int code : {301, 302, 303, 307, 308}) {
        QTest::addRow("%d to another server", code) << code << false;
        QTest::addRow("%d on the same server", code) << code << true;
    }
}

// Two servers on different ports stand for two origins. The second one exists to show by its empty
// request list that nothing was sent to it.
void TestHttpClient::redirects()
{
    QFETCH(int, code);
    QFETCH(bool, same_origin);

    FakeHttpServer other([](const HttpRequest &) { return HttpResponse{200, "\"altrove\""}; });
    // The real handler needs this server's own address, which exists only once the server does, so
    // a placeholder is given first and replaced below.
    FakeHttpServer server([](const HttpRequest &) { return HttpResponse{}; });
    server.set_handler([&](const HttpRequest &request) {
        // The target of the redirect must answer by itself, or a redirect on the same server would
        // go round in a loop.
        if (request.target == "/moved")
            return HttpResponse{200, "\"qui\""};
        return fake_google::redirect(code, same_origin ? server.url(QStringLiteral("/moved"))
                                                       : other.url(QStringLiteral("/moved")));
    });

    const Outcome outcome = exchange(server.url(QStringLiteral("/x")), short_limits());
    // Checked for both kinds of row, before the branch: the request and its body must not reach
    // the other server in either case.
    QCOMPARE(other.requests().size(), 0);
    if (same_origin) {
        QCOMPARE(outcome.failure, kAnswered);
        QCOMPARE(outcome.status, 200);
        QCOMPARE(outcome.body, QByteArray("\"qui\""));
        QCOMPARE(server.requests().size(), 2);
        // As browsers do: 307 and 308 repeat the POST with its body, the others GET.
        const HttpRequest &again = server.requests().at(1);
        const bool repeated = code == 307 || code == 308;
        QCOMPARE(again.method, repeated ? QByteArray("POST") : QByteArray("GET"));
        QCOMPARE(again.body, repeated ? QByteArray("domanda") : QByteArray());
    } else {
        QCOMPARE(outcome.failure, NetworkFailure::Redirect);
        QCOMPARE(outcome.reason,
                 QStringLiteral("il servizio ha rimandato la richiesta a un altro server "
                                "(127.0.0.1); la richiesta non è stata seguita."));
        QCOMPARE(outcome.body, QByteArray());
        // The count of one shows that the refused redirect was not retried against the first
        // server either.
        QCOMPARE(server.requests().size(), 1);
    }
}

// The targets are resolved against /a/b, the path the test asks for. A row with an empty
// "followed" expects a refusal, and the others expect exactly one more request.
void TestHttpClient::redirect_targets_data()
{
    QTest::addColumn<QByteArray>("location"); // @OTHER@: another server's port
    QTest::addColumn<QByteArray>("followed"); // the target asked for, or none
    QTest::addColumn<QString>("reason");

    const QString refused = QStringLiteral("); la richiesta non è stata seguita.");
    const QString elsewhere =
        QStringLiteral("il servizio ha rimandato la richiesta a un altro server (");
    QTest::newRow("absolute path") << QByteArray("/moved") << QByteArray("/moved") << QString();
    // A relative target replaces the last segment of /a/b, which gives /a/moved, and its query is
    // kept. In the next row the two dots also drop the "a", which gives /moved.
    QTest::newRow("relative path")
        << QByteArray("moved?q=1") << QByteArray("/a/moved?q=1") << QString();
    QTest::newRow("parent path") << QByteArray("../moved") << QByteArray("/moved") << QString();
    // The port is part of the origin, so the same host is refused here. The message names the host
    // without the port and therefore reads as if it were the same server.
    QTest::newRow("another port of the same host")
        << QByteArray("http://127.0.0.1:@OTHER@/moved") << QByteArray()
        << elsewhere + QStringLiteral("127.0.0.1") + refused;
    // A target without a scheme takes that of the request, here http, but brings its own host and
    // port.
    QTest::newRow("scheme-relative, another host")
        << QByteArray("//localhost:@OTHER@/moved") << QByteArray()
        << elsewhere + QStringLiteral("localhost") + refused;
    // Such an address has no host to show, so the message puts the scheme and its colon in the
    // brackets instead.
    QTest::newRow("file: target named by its scheme")
        << QByteArray("file:///etc/passwd") << QByteArray() << elsewhere + "file:" + refused;
    QTest::newRow("data: target named by its scheme")
        << QByteArray("data:text/plain,ciao") << QByteArray() << elsewhere + "data:" + refused;
    // Only the scheme differs from the request, and that alone makes it another origin.
    QTest::newRow("https on the same host and port")
        << QByteArray("https://127.0.0.1:@PORT@/moved") << QByteArray()
        << elsewhere + QStringLiteral("127.0.0.1") + refused;
}

void TestHttpClient::redirect_targets()
{
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, followed);
    QFETCH(QString, reason);

    FakeHttpServer other([](const HttpRequest &) { return HttpResponse{200, "\"altrove\""}; });
    FakeHttpServer server([](const HttpRequest &) { return HttpResponse{}; });
    // The placeholders can be filled in only now, when both servers have their ports.
    const QByteArray sent = QByteArray(location)
                                .replace("@OTHER@", QByteArray::number(other.port()))
                                .replace("@PORT@", QByteArray::number(server.port()));
    server.set_handler([&](const HttpRequest &request) {
        // Whatever is asked for apart from /a/b gets a final answer, so a wrongly resolved target
        // shows up in the recorded request and not as a second redirect.
        if (request.target != "/a/b")
            return HttpResponse{200, "\"qui\""};
        HttpResponse moved{302, {}};
        moved.headers.append(std::pair<QByteArray, QByteArray>("Location", sent));
        return moved;
    });

    const Outcome outcome = exchange(server.url(QStringLiteral("/a/b")), short_limits());
    QCOMPARE(other.requests().size(), 0);
    if (followed.isEmpty()) {
        QCOMPARE(outcome.failure, NetworkFailure::Redirect);
        QCOMPARE(outcome.reason, reason);
        QCOMPARE(server.requests().size(), 1);
        // A refused redirect leaves a single request, so the checks on the second one below must
        // not be reached.
        return;
    }
    QCOMPARE(outcome.failure, kAnswered);
    QCOMPARE(outcome.body, QByteArray("\"qui\""));
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(1).target, followed);
}

void TestHttpClient::endless_redirects_give_up()
{
    FakeHttpServer server([](const HttpRequest &) { return HttpResponse{}; });
    server.set_handler([&](const HttpRequest &request) {
        // The path is the counter: "/0" loses its slash, becomes 0 and is sent on to "/1", so each
        // hop has a new address and no two requests are alike.
        const int hop = QByteArray(request.target).remove(0, 1).toInt();
        return fake_google::redirect(307, server.url(QStringLiteral("/%1").arg(hop + 1)));
    });
    const Outcome outcome = exchange(server.url(QStringLiteral("/0")), short_limits());
    QCOMPARE(outcome.failure, NetworkFailure::Redirect);
    QCOMPARE(outcome.reason,
             QStringLiteral("il servizio ha rimandato la richiesta troppe volte o verso un "
                            "indirizzo non sicuro."));
    QCOMPARE(outcome.status, 0);
    // The first request and three redirects followed, each with the body again.
    const QList<HttpRequest> requests = server.requests();
    // The requests are /0, /1, /2 and /3. The redirect to /4 is the one that goes too far.
    QCOMPARE(requests.size(), 4);
    for (const HttpRequest &request : requests)
        QCOMPARE(request.body, QByteArray("domanda"));
}

// Starts a request that stalls after its first byte, asks its thread to stop, and expects the
// exchange to end as Interrupted and not as a Timeout.
void TestHttpClient::interruption_stops_a_stalled_request()
{
    FakeHttpServer server([](const HttpRequest &) {
        return with_tail({200, "["}, HttpResponse::Tail::Stall, 100);
    });
    const QUrl url = server.url(QStringLiteral("/x"));
    Outcome outcome;
    QThread *worker = QThread::create([&] {
        // The defaults and not the short limits, since a limit that ran out first would report a
        // different failure.
        HttpLimits limits;
        outcome = exchange(url, limits);
    });
    worker->start();
    // Waits until the server has the request, so the interruption meets a transfer under way and
    // not a thread that has yet to start it.
    QTRY_COMPARE(server.requests().size(), 1);
    worker->requestInterruption();
    // Returning from the wait also makes it sound to read the outcome here, which the worker
    // writes without a lock.
    QVERIFY(worker->wait(5000));
    delete worker;
    QCOMPARE(outcome.failure, NetworkFailure::Interrupted);
    QCOMPARE(outcome.reason, QStringLiteral("richiesta interrotta."));
}

// Counts the connections the server has seen: two requests from one thread share the first,
// another thread adds a second, and this thread then finds its own still open.
void TestHttpClient::session_keeps_its_connection()
{
    FakeHttpServer server([](const HttpRequest &) { return HttpResponse{200, "[1]"}; });
    HttpSession session;
    QCOMPARE(exchange(session, server.url(), short_limits()).status, 200);
    QCOMPARE(exchange(session, server.url(), short_limits()).status, 200);
    QCOMPARE(server.connections(), 1);

    // Another thread's request still goes through, on a connection of its own.
    Outcome outcome;
    QThread *worker =
        QThread::create([&] { outcome = exchange(session, server.url(), short_limits()); });
    worker->start();
    QTRY_VERIFY(worker->isFinished());
    delete worker;
    QCOMPARE(outcome.status, 200);
    QCOMPARE(server.connections(), 2);
    QCOMPARE(exchange(session, server.url(), short_limits()).status, 200);
    // Still two: the other thread's use of the session did not cost this thread its connection.
    QCOMPARE(server.connections(), 2);
}

#ifdef Q_OS_LINUX
namespace {

// The libraries this process has mapped whose file name holds one of these.
QStringList mapped_libraries(const QStringList &names)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    // A list with an entry and not an empty one, because the caller reads an empty list as proof
    // that the libraries are gone.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    const QString all = QString::fromLocal8Bit(maps.readAll());
    for (const QString &name : names) {
        // The slash ties the name to the start of a file name, while its end stays open:
        // "libcurl.so" also finds "/usr/lib/libcurl.so.4".
        if (all.contains(u'/' + name))
            found.append(name);
    }
    return found;
}

// What of these libraries' files is in this process's memory where nothing
// writes (their code and constants), in KiB.
qint64 resident_from_files_kib(const QStringList &names)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    // A file that cannot be read gives -1, which fails the caller's demand for more than 256 KiB
    // while the session is in use.
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    qint64 kib = 0;
    bool counted = false; // the mapping the fields below belong to
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A mapping opens with a line such as "7f00-7f10 r-xp 0 08:01 12 /usr/lib/libssl.so.3",
        // whose path is field 5. The lines after it, such as "Rss: 120 kB", belong to it until the
        // next opening line.
        if (fields.size() >= 5 && fields[0].contains('-')) {
            // A mapping without a file has no field 5, and value() then gives an empty path where
            // indexing would go out of bounds.
            const QString path = QString::fromLocal8Bit(fields.value(5));
            counted = !fields[1].contains('w') && !path.isEmpty() &&
                      std::any_of(names.begin(), names.end(),
                                  [&](const QString &name) { return path.contains(u'/' + name); });
        } else if (counted && fields.size() >= 2 && fields[0] == "Rss:") {
            // With an Rss of 300 kB and an Anonymous of 40 kB, a mapping adds 260 to the sum.
            kib += fields[1].toLongLong();
        } else if (counted && fields.size() >= 2 && fields[0] == "Anonymous:") {
            kib -= fields[1].toLongLong(); // relocated: the process's own copy
        }
    }
    return kib;
}

// Answers whatever comes with a plain HTTP error: a TLS hello gets no
// handshake.
class PlainTextListener : public QTcpServer {
public:
    PlainTextListener()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

} // namespace
#endif

// Makes plain and secure requests in one session, checks that the libraries are in memory, ends
// the session and waits for them to leave.
void TestHttpClient::libcurl_goes_with_the_last_session()
{
#ifndef Q_OS_LINUX
    QSKIP("libcurl is linked in here");
#else
    // What libcurl brings and nothing pins (Kerberos is Qt Network's here
    // too): an idle program maps none of it. What pins itself stays mapped,
    // but its code and constants leave memory, to come back from the files
    // for the next request, plain or secure.
    const QStringList unpinned = {"libcurl.so", "libgnutls.so", "libldap-", "libssh2.so"};
    const QStringList pinned = {"libcrypto.so", "libssl.so", "libp11-kit.so"};
    FakeHttpServer server([](const HttpRequest &) { return HttpResponse{200, "[1]"}; });
    PlainTextListener plain;
    QVERIFY(plain.isListening());
    const QUrl secure(QStringLiteral("https://127.0.0.1:%1/").arg(plain.serverPort()));
    // The second round shows that what was unloaded can be loaded again and still works.
    for (int round = 0; round < 2; ++round) {
        // Held by pointer so that the session can be ended in the middle of the round, at a known
        // point before the memory is measured.
        auto session = std::make_unique<HttpSession>();
        QCOMPARE(exchange(*session, server.url(), short_limits()).status, 200);
        // OpenSSL's hello, and its reading of the answer that is none.
        const Outcome refused = exchange(*session, secure, short_limits());
        QCOMPARE(refused.failure, NetworkFailure::Network);
        QCOMPARE(refused.reason, QStringLiteral("connessione sicura (TLS) non riuscita."));
        // The failed secure request must leave the session fit for further use.
        QCOMPARE(exchange(*session, server.url(), short_limits()).status, 200);
        QVERIFY(mapped_libraries(unpinned).contains(QStringLiteral("libcurl.so")));
        const qint64 in_use = resident_from_files_kib(pinned);
        // Without this lower bound, the later check for at most 64 KiB would also pass if the
        // measurement found nothing at all.
        QVERIFY2(in_use > 256, qPrintable(QString::number(in_use)));
        session.reset();
        // Unloaded a moment later, off this thread (a page fault's worth may
        // be back by the time this looks).
        QTRY_VERIFY2_WITH_TIMEOUT(mapped_libraries(unpinned).isEmpty() &&
                                      resident_from_files_kib(pinned) <= 64,
                                  qPrintable(mapped_libraries(unpinned).join(u' ') + u' ' +
                                             QString::number(resident_from_files_kib(pinned))),
                                  15000);
    }
#endif
}

void TestHttpClient::desktop_proxy_data()
{
    QTest::addColumn<QString>("url");          // @PORT@: the service's port
    QTest::addColumn<QByteArray>("proxy_saw"); // the target the proxy was asked for, or none
    QTest::addColumn<QByteArray>("login");     // in the proxy's address, as user:password
    QTest::addColumn<QByteArray>("proxy_authorization");

    // A documentation address, reached only through the proxy.
    QTest::newRow("a service goes through the proxy")
        << QStringLiteral("http://192.0.2.1/x") << QByteArray("http://192.0.2.1/x") << QByteArray()
        << QByteArray();
    // The login is percent-encoded in the address, where a bare @ or colon would be read as a
    // separator. It has to be decoded before Base64: ut%40ente becomes ut@ente and pa%3Ass becomes
    // pa:ss.
    QTest::newRow("the proxy's login goes to the proxy")
        << QStringLiteral("http://192.0.2.1/x") << QByteArray("http://192.0.2.1/x")
        << QByteArray("ut%40ente:pa%3Ass")
        << QByteArray("Basic " + QByteArray("ut@ente:pa:ss").toBase64());
    // The variable names a proxy in this row too, and a loopback address must pass it by.
    QTest::newRow("loopback goes direct") << QStringLiteral("http://127.0.0.1:@PORT@/x")
                                          << QByteArray() << QByteArray() << QByteArray();
}

void TestHttpClient::desktop_proxy()
{
#ifndef Q_OS_LINUX
    QSKIP("the *_proxy variables are libproxy's; Windows reads its own settings");
#endif
    QFETCH(QString, url);
    QFETCH(QByteArray, proxy_saw);
    QFETCH(QByteArray, login);
    QFETCH(QByteArray, proxy_authorization);

    FakeHttpServer proxy([](const HttpRequest &) { return HttpResponse{200, "\"proxy\""}; });
    FakeHttpServer service([](const HttpRequest &) { return HttpResponse{200, "\"diretto\""}; });
    clear_proxy_environment();
    // A failed QCOMPARE returns from the function at once, so the cleanup hangs on the scope. The
    // environment belongs to the whole process and would otherwise reach later tests.
    const auto none_left_set = qScopeGuard([] { clear_proxy_environment(); });
    qputenv("http_proxy", "http://" + (login.isEmpty() ? QByteArray() : login + '@') +
                              "127.0.0.1:" + QByteArray::number(proxy.port()));

    const Outcome outcome = exchange(
        QUrl(QString(url).replace(QStringLiteral("@PORT@"), QString::number(service.port()))),
        short_limits());
    QCOMPARE(outcome.failure, kAnswered);
    if (proxy_saw.isEmpty()) {
        QCOMPARE(outcome.body, QByteArray("\"diretto\""));
        QCOMPARE(proxy.requests().size(), 0);
        return;
    }
    QCOMPARE(outcome.body, QByteArray("\"proxy\""));
    QCOMPARE(proxy.requests().size(), 1);
    // A proxy is asked for the full address, where a server asked directly sees only the path.
    QCOMPARE(proxy.requests().first().target, proxy_saw);
    QCOMPARE(proxy.requests().first().body, QByteArray("domanda"));
    QCOMPARE(proxy.requests().first().headers.value("proxy-authorization"), proxy_authorization);
}

void TestHttpClient::proxy_asked_once_a_session_data()
{
    QTest::addColumn<bool>("answers"); // false: the lookup hangs to its bound and fails
    QTest::newRow("a lookup that answers") << true;
    QTest::newRow("a lookup that fails after its bound") << false;
}

// A job's requests share its session: a slow or failing lookup is paid once,
// and its answer holds for every later request of that session only.
void TestHttpClient::proxy_asked_once_a_session()
{
    QFETCH(bool, answers);
    FakeHttpServer proxy([](const HttpRequest &) { return HttpResponse{200, "\"proxy\""}; });
    FakeHttpServer service([](const HttpRequest &) { return HttpResponse{200, "\"diretto\""}; });
    QList<QUrl> asked;
    // Stands in for the system's lookup and records each address it is asked about. The answer
    // sends requests to the proxy, and a failure after 300 ms sends them straight to the service.
    const ProxyLookup lookup = [&](const QUrl &url) -> std::optional<ProxyServer> {
        asked.append(url);
        if (!answers) {
            QThread::msleep(300);
            return std::nullopt;
        }
        return ProxyServer{
            ProxyServer::Kind::Http, QStringLiteral("127.0.0.1"), proxy.port(), {}, {}};
    };
    const QByteArray expected = answers ? "\"proxy\"" : "\"diretto\"";
    HttpSession session(lookup);
    for (int request = 0; request < 3; ++request) {
        const Outcome outcome =
            exchange(session, service.url(QStringLiteral("/t%1").arg(request)), short_limits());
        QCOMPARE(outcome.failure, kAnswered);
        QCOMPARE(outcome.body, expected);
    }
    // Comparing the whole list shows both that there was a single lookup and that the first
    // request, /t0, caused it.
    QCOMPARE(asked, QList<QUrl>{service.url(QStringLiteral("/t0"))});
    QCOMPARE((answers ? proxy : service).requests().size(), 3);

    // The next job asks again.
    HttpSession next(lookup);
    QCOMPARE(exchange(next, service.url(), short_limits()).body, expected);
    // One lookup for each of the two sessions.
    QCOMPARE(asked.size(), 2);
}

// The failures that only a TLS server can stage (HTTP/2 comes only over TLS,
// and the client trusts only the system's certificates), by the code libcurl
// ends them with (libcurl's numbers, which never change).
void TestHttpClient::transfer_failures_told_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QString closed = QStringLiteral("il servizio ha chiuso la connessione (HTTP/2).");
    QTest::newRow("GOAWAY before the answer") << 18 /* CURLE_PARTIAL_FILE */ << closed;
    QTest::newRow("stream reset") << 92 /* CURLE_HTTP2_STREAM */ << closed;
    QTest::newRow("framing error") << 16 /* CURLE_HTTP2 */
                                   << QStringLiteral("il servizio ha dato una risposta HTTP non "
                                                     "valida.");
    QTest::newRow("refused") << 7 /* CURLE_COULDNT_CONNECT */
                             << QStringLiteral("connessione rifiutata dal server.");
}

// Calls the translation from code to text directly, with no server or transfer involved.
void TestHttpClient::transfer_failures_told()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(describe_transfer_failure(code), text);
}

// A main without a GUI application, so the test runs where there is no display. The moc include
// after it is needed because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
