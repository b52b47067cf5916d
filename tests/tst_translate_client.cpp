#include "app/real_services.h"
#include "app/services.h"
#include "support/fake_http_server.h"
#include "translation/google_translate_client.h"
#include "translation/translation_thread.h"

#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>
#include <memory>
#include <optional>

class TestTranslateClient : public QObject {
    Q_OBJECT

private slots:
    void web_request_shapes_data();
    void web_request_shapes();
    void failures_data();
    void failures();
    void walk_data();
    void walk();
    void working_route_is_remembered();
    void blocked_route_is_not_asked_again_in_the_job();
    void detected_language_data();
    void detected_language();
    void client_setting_from_environment();
    void stalled_server_times_out();
    void interrupted_request_is_the_translation_s_interruption();
    void refused_port();
    void cloud_protocol_with_key();
    void key_problems_data();
    void key_problems();
    void answer_without_key_problem_quotes_the_service();
    void one_connection_serves_every_chunk();
    void default_walk_order();
    void failing_chunk_stops_the_job();
};

using Blocks = QHash<QString, int>; // client id -> status of its block page
Q_DECLARE_METATYPE(Blocks)
Q_DECLARE_METATYPE(HttpResponse)
Q_DECLARE_METATYPE(TranslationKind)
Q_DECLARE_METATYPE(fake_google::KeyAnswer)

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

// The keyless service's two hosts, as two loopback servers.
// The two keyless hosts and the translate_a/t route ("t").
struct TwoHosts {
    explicit TwoHosts(const Blocks &blocks)
        : blocks(blocks)
        , api([this](const HttpRequest &r) { return answer(QStringLiteral("api"), r); })
        , site([this](const HttpRequest &r) { return answer(QStringLiteral("site"), r); })
        , t([this](const HttpRequest &r) { return answer(QStringLiteral("t"), r); })
    {
    }

    HttpResponse answer(const QString &host, const HttpRequest &request)
    {
        const QString route = fake_google::web_route(host, request);
        asked.append(route);
        const HttpResponse response = fake_google::web_answer_by_route(host, request, blocks);
        if (answered_once.contains(route))
            blocks.insert(route, 429);
        return response;
    }

    TranslateSettings settings() const
    {
        TranslateSettings s;
        s.web_endpoints = {api.url(QStringLiteral("/translate_a/single")),
                           site.url(QStringLiteral("/translate_a/single"))};
        s.web_t_endpoint = t.url(QStringLiteral("/translate_a/t"));
        return s;
    }

    Blocks blocks;
    QStringList answered_once; // routes blocked once they have answered
    QStringList asked;         // "HOST CLIENT METHOD" in the order the hosts saw them
    FakeHttpServer api;
    FakeHttpServer site;
    FakeHttpServer t;
};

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

void TestTranslateClient::web_request_shapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("method");

    QTest::newRow("short text in the URL")
        << QStringLiteral(" a&b=c+d %20 è 😀 ") << QByteArray("GET");
    QTest::newRow("long text in the body")
        << QString(3000, QChar(0x00E8)) + QStringLiteral(" & = + 😀") << QByteArray("POST");
}

void TestTranslateClient::web_request_shapes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, method);
    FakeHttpServer server([](const HttpRequest &) {
        return HttpResponse{200,
                            R"([[["Good morning. ","Buongiorno. "],["Bye","Ciao"]],null,"it"])"};
    });
    const auto client = fresh_client(web_settings(server));
    const TranslationResult reply = client->translate(text, "zh-cn", "en");
    QVERIFY2(reply.ok(), qPrintable(reply.message()));
    QCOMPARE(*reply, QStringLiteral("Good morning. Bye"));

    QCOMPARE(server.requests().size(), 1);
    const HttpRequest &request = server.requests().first();
    QCOMPARE(request.method, method);
    if (method == "POST")
        QVERIFY(
            request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    else
        QVERIFY(request.body.isEmpty());
    QVERIFY(request.target.size() < 2000);
    QVERIFY(!request.headers.contains("x-goog-api-key"));
    const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
    QCOMPARE(query.queryItemValue("client"), QStringLiteral("dict-chrome-ex"));
    QCOMPARE(query.queryItemValue("sl"), QStringLiteral("zh-CN"));
    QCOMPARE(query.queryItemValue("tl"), QStringLiteral("en"));
    QCOMPARE(fake_google::web_text(request), text);
}

void TestTranslateClient::failures_data()
{
    using Tail = HttpResponse::Tail;
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("with_key"); // the Cloud protocol, a key in its header
    // The exchange's own failure passes up as it is; the service's answers are the translation's.
    QTest::addColumn<TranslationKind>("kind");

    const QString refused = QStringLiteral(
        "il servizio gratuito di Google Traduttore ha rifiutato per ora le richieste da questo "
        "computer (HTTP %1). Lo evita una chiave di Google Cloud Translation impostata in "
        "TRADUTTORE_TRANSLATE_KEY, oppure il motore LibreTranslate "
        "(TRADUTTORE_TRANSLATE_ENGINE=libretranslate).");
    // A block answer is tried once with each of the three ids.
    QTest::newRow("429 to every id") << HttpResponse{429, "Too Many Requests"} << refused.arg(429)
                                     << 3 << false << TranslationKind(TranslationFailure::Blocked);
    QTest::newRow("403 page to every id") << fake_google::block_page(403) << refused.arg(403) << 3
                                          << false << TranslationKind(TranslationFailure::Blocked);
    QTest::newRow("503 page to every id") << fake_google::block_page(503) << refused.arg(503) << 3
                                          << false << TranslationKind(TranslationFailure::Blocked);
    QTest::newRow("500") << HttpResponse{500, "boom"}
                         << "il servizio ha risposto con l'errore HTTP 500." << 1 << false
                         << TranslationKind(TranslationFailure::Refused);
    QTest::newRow("malformed JSON")
        << HttpResponse{200, "{not json"}
        << "il servizio ha dato una risposta non valida (JSON non leggibile)." << 1 << false
        << TranslationKind(TranslationFailure::Parse);
    QTest::newRow("unexpected shape")
        << HttpResponse{200, R"({"a":1})"}
        << "il servizio ha dato una risposta non valida (attesa una lista JSON)." << 1 << false
        << TranslationKind(TranslationFailure::Parse);
    QTest::newRow("null segments for a text")
        << HttpResponse{200, R"([null,null,"it"])"}
        << "il servizio ha dato una risposta non valida (nessun testo tradotto)." << 1 << false
        << TranslationKind(TranslationFailure::Parse);

    HttpResponse cut = fake_google::web_translation({"hello"});
    cut.content_length = cut.body.size() + 20;
    cut.tail = Tail::Close;
    QTest::newRow("body cut off before its length")
        << cut << "la risposta del servizio si è interrotta prima della fine (connessione chiusa)."
        << 1 << false << TranslationKind(NetworkFailure::CutOff);
    HttpResponse stall = cut;
    stall.tail = Tail::Stall;
    QTest::newRow("stall after the headers") << stall << "il server non ha risposto in tempo." << 1
                                             << false << TranslationKind(NetworkFailure::Timeout);
    HttpResponse endless{200, "[[[\""};
    endless.tail = Tail::Stream;
    endless.content_length = HttpResponse::kNoLength;
    QTest::newRow("endless body")
        << endless << "la risposta del servizio supera 64 KiB: nessuna risposta vera è così grande."
        << 1 << false << TranslationKind(NetworkFailure::TooLarge);
    HttpResponse drip{200, "[[[\""};
    drip.tail = Tail::Drip;
    drip.content_length = HttpResponse::kNoLength;
    drip.drip_interval_ms = 100;
    QTest::newRow("one byte at a time")
        << drip << "il servizio non ha completato la risposta entro 6 secondi." << 1 << false
        << TranslationKind(NetworkFailure::Deadline);
    QTest::newRow("redirect to another server")
        << fake_google::redirect(307, QUrl("http://127.0.0.2:9/translate_a/single"))
        << "il servizio ha rimandato la richiesta a un altro server (127.0.0.2); la richiesta "
           "non è stata seguita."
        << 1 << false << TranslationKind(NetworkFailure::Redirect);

    // With a key: nothing, the key least of all, goes to a server a redirect
    // names (an empty Location stands for a second fake server's).
    const QString elsewhere = QStringLiteral(
        "il servizio ha rimandato la richiesta a un altro server (127.0.0.1); la richiesta "
        "non è stata seguita.");
    for (int code : {302, 307, 308})
        QTest::addRow("with a key: %d to another server", code)
            << fake_google::redirect(code, QUrl()) << elsewhere << 1 << true
            << TranslationKind(NetworkFailure::Redirect);
    HttpResponse cloud_cut{200, R"({"data":{"translations":[{"translatedText":"ciao"}]}})"};
    cloud_cut.content_length = cloud_cut.body.size() + 100;
    cloud_cut.tail = Tail::Close;
    QTest::newRow("with a key: body cut off")
        << cloud_cut
        << "la risposta del servizio si è interrotta prima della fine (connessione chiusa)." << 1
        << true << TranslationKind(NetworkFailure::CutOff);
    QTest::newRow("with a key: endless body")
        << endless << "la risposta del servizio supera 64 KiB: nessuna risposta vera è così grande."
        << 1 << true << TranslationKind(NetworkFailure::TooLarge);
}

void TestTranslateClient::failures()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    QFETCH(bool, with_key);
    QFETCH(TranslationKind, kind);
    FakeHttpServer elsewhere([](const HttpRequest &) { return HttpResponse{200, "{}"}; });
    if (response.status / 100 == 3 && !response.headers.isEmpty() &&
        response.headers.first().second.isEmpty())
        response =
            fake_google::redirect(response.status, elsewhere.url(QStringLiteral("/altrove")));
    FakeHttpServer server([&](const HttpRequest &) { return response; });
    const auto client =
        fresh_client(with_key ? cloud_settings(server, "chiave-segreta") : web_settings(server),
                     test_limits(3000));
    const TranslationResult reply = client->translate("ciao", "it", "en");
    QVERIFY(!reply.ok());
    QCOMPARE(reply.message(), expected);
    QVERIFY(reply.kind() == kind);
    QCOMPARE(server.requests().size(), requests);
    QCOMPARE(elsewhere.requests().size(), 0);
}

void TestTranslateClient::walk_data()
{
    QTest::addColumn<bool>("one_endpoint");   // TRADUTTORE_TRANSLATE_URL names the first host asked
    QTest::addColumn<QStringList>("setting"); // client ids; empty: the default order
    QTest::addColumn<int>("length");          // of the text: over about 1,800 goes as POST
    QTest::addColumn<Blocks>("blocks");       // "HOST CLIENT METHOD" -> block page status
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("outcome"); // the translation, or the failure's text

    const QString all_blocked = QStringLiteral(
        "il servizio gratuito di Google Traduttore ha rifiutato per ora le richieste da questo "
        "computer (HTTP %1). Lo evita una chiave di Google Cloud Translation impostata in "
        "TRADUTTORE_TRANSLATE_KEY, oppure il motore LibreTranslate "
        "(TRADUTTORE_TRANSLATE_ENGINE=libretranslate).");
    const QStringList defaults;
    const QStringList walk{"api dict-chrome-ex GET",
                           "api at GET",
                           "site dict-chrome-ex GET",
                           "site at GET",
                           "api gtx GET",
                           "site gtx GET",
                           "t dict-chrome-ex GET"};
    Blocks every;
    for (const QString &route : walk)
        every.insert(route, 429);

    QTest::newRow("first route answers") << false << defaults << 4 << Blocks{} << walk.mid(0, 1)
                                         << "tradotto da api dict-chrome-ex GET";
    QTest::newRow("then the other id on the api host")
        << false << defaults << 4 << Blocks{{walk[0], 429}} << walk.mid(0, 2)
        << "tradotto da api at GET";
    QTest::newRow("then the site host")
        << false << defaults << 4 << Blocks{{walk[0], 429}, {walk[1], 403}} << walk.mid(0, 3)
        << "tradotto da site dict-chrome-ex GET";
    QTest::newRow("then the site host's other id")
        << false << defaults << 4 << Blocks{{walk[0], 429}, {walk[1], 403}, {walk[2], 503}}
        << walk.mid(0, 4) << "tradotto da site at GET";
    QTest::newRow("then gtx on the api host")
        << false << defaults << 4
        << Blocks{{walk[0], 429}, {walk[1], 429}, {walk[2], 429}, {walk[3], 429}} << walk.mid(0, 5)
        << "tradotto da api gtx GET";
    QTest::newRow("then gtx on the site host")
        << false << defaults << 4
        << Blocks{{walk[0], 429}, {walk[1], 429}, {walk[2], 429}, {walk[3], 429}, {walk[4], 403}}
        << walk.mid(0, 6) << "tradotto da site gtx GET";
    QTest::newRow("translate_a/t last")
        << false << defaults << 4 << Blocks{{walk[0], 429}, {walk[1], 429}, {walk[2], 429},
                                            {walk[3], 429}, {walk[4], 403}, {walk[5], 503}}
        << walk << "tradotto da t dict-chrome-ex GET";
    QTest::newRow("every route blocked, each asked once")
        << false << defaults << 4 << every << walk << all_blocked.arg(429);
    Blocks t_missing = every;
    t_missing.insert(walk[6], 404);
    QTest::newRow("translate_a/t failing otherwise after the blocks")
        << false << defaults << 4 << t_missing << walk
        << all_blocked.arg(429) +
               " Nemmeno l'ultima via, 127.0.0.1, ha tradotto il testo: il servizio ha risposto "
               "con l'errore HTTP 404.";
    // translate_a/t takes no POST: the text goes in GETs short enough for it.
    Blocks every_post;
    QStringList posts;
    for (const QString &route : walk.mid(0, 6)) {
        posts.append(QString(route).replace(QStringLiteral("GET"), QStringLiteral("POST")));
        every_post.insert(posts.last(), 429);
    }
    QTest::newRow("a long text on translate_a/t in several GETs")
        << false << defaults << 3000 << every_post << posts + QStringList{walk[6], walk[6]}
        << QStringLiteral("tradotto da t dict-chrome-ex GET").repeated(2);
    QTest::newRow("a long text walks with POST")
        << false << defaults << 3000
        << Blocks{{"api dict-chrome-ex POST", 429}, {"api at POST", 429}}
        << QStringList{"api dict-chrome-ex POST", "api at POST", "site dict-chrome-ex POST"}
        << "tradotto da site dict-chrome-ex POST";
    QTest::newRow("a block of GET alone does not stop a POST")
        << false << defaults << 3000 << every << QStringList{"api dict-chrome-ex POST"}
        << "tradotto da api dict-chrome-ex POST";
    QTest::newRow("the setting replaces the ids")
        << false << QStringList{"gtx", "webapp"} << 4
        << Blocks{{"api gtx GET", 429}, {"site gtx GET", 429}}
        << QStringList{"api gtx GET", "site gtx GET", "api webapp GET"}
        << "tradotto da api webapp GET";
    QTest::newRow("one id set, blocked on both hosts")
        << false << QStringList{"gtx"} << 4 << Blocks{{"api gtx GET", 429}, {"site gtx GET", 503}}
        << QStringList{"api gtx GET", "site gtx GET", walk[6]}
        << "tradotto da t dict-chrome-ex GET";
    QTest::newRow("one id set, every route blocked")
        << false << QStringList{"gtx"} << 4
        << Blocks{{"api gtx GET", 429}, {"site gtx GET", 503}, {walk[6], 403}}
        << QStringList{"api gtx GET", "site gtx GET", walk[6]} << all_blocked.arg(403);
    QTest::newRow("the translate_a/t endpoint set alone")
        << true << defaults << 4 << Blocks{} << QStringList{walk[6]}
        << "tradotto da t dict-chrome-ex GET";
    QTest::newRow("one endpoint set: only the ids vary")
        << true << defaults << 4 << Blocks{{walk[0], 429}, {walk[1], 429}}
        << QStringList{"api dict-chrome-ex GET", "api at GET", "api gtx GET"}
        << "tradotto da api gtx GET";
    QTest::newRow("one endpoint set, every id blocked")
        << true << defaults << 4 << every
        << QStringList{"api dict-chrome-ex GET", "api at GET", "api gtx GET"}
        << all_blocked.arg(429);
}

void TestTranslateClient::walk()
{
    QFETCH(bool, one_endpoint);
    QFETCH(QStringList, setting);
    QFETCH(int, length);
    QFETCH(Blocks, blocks);
    QFETCH(QStringList, asked);
    QFETCH(QString, outcome);

    TwoHosts hosts(blocks);
    TranslateSettings settings = hosts.settings();
    if (one_endpoint)
        settings.url = asked.constFirst().startsWith(u't')
                           ? hosts.t.url(QStringLiteral("/translate_a/t"))
                           : hosts.api.url(QStringLiteral("/translate_a/single"));
    if (!setting.isEmpty())
        settings.web_clients = setting;
    const auto client = fresh_client(settings);
    const TranslationResult reply = client->translate(QString(length, u'a'), "it", "en");
    QCOMPARE(reply.ok() ? *reply : reply.message(), outcome);
    QCOMPARE(hosts.asked, asked);
}

void TestTranslateClient::working_route_is_remembered()
{
    TwoHosts hosts({{"api dict-chrome-ex POST", 429}, {"api at POST", 403}});
    Services services = real_services();
    const TranslateSettings settings = hosts.settings();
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
    // The blocked routes cost one request each in the first chunk only.
    QCOMPARE(hosts.asked,
             (QStringList{"api dict-chrome-ex POST", "api at POST", "site dict-chrome-ex POST",
                          "site dict-chrome-ex POST", "site dict-chrome-ex POST"}));

    // A later job starts with the route that worked; when that one is
    // blocked too, the others are tried once each, in their order.
    hosts.asked.clear();
    hosts.blocks = {
        {"site dict-chrome-ex GET", 429}, {"api dict-chrome-ex GET", 429}, {"api at GET", 429}};
    {
        TranslationThread job(QStringLiteral("ciao"), "it", "en");
        QSignalSpy result(&job, &TranslationThread::result);
        job.start();
        QVERIFY(result.wait(10000));
        QVERIFY(job.wait(5000));
        QCOMPARE(result.first().first().toString(), QStringLiteral("tradotto da site at GET"));
    }
    QCOMPARE(hosts.asked, (QStringList{"site dict-chrome-ex GET", "api dict-chrome-ex GET",
                                       "api at GET", "site at GET"}));
}

void TestTranslateClient::blocked_route_is_not_asked_again_in_the_job()
{
    // Each of the first two routes answers one chunk and then blocks.
    TwoHosts hosts({});
    hosts.answered_once = {"api dict-chrome-ex POST", "api at POST"};
    const auto client = fresh_client(hosts.settings());
    for (int chunk = 0; chunk < 3; ++chunk) {
        const TranslationResult reply = client->translate(QString(3000, u'a'), "it", "en");
        QVERIFY2(reply.ok(), qPrintable(reply.message()));
    }
    // The third chunk starts with the route that worked last and, that one
    // blocking, goes on without asking the route blocked before.
    QCOMPARE(hosts.asked, (QStringList{"api dict-chrome-ex POST", "api dict-chrome-ex POST",
                                       "api at POST", "api at POST", "site dict-chrome-ex POST"}));
}

void TestTranslateClient::detected_language_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("detected");

    QTest::newRow("translate_a/single names it in [2]")
        << "/translate_a/single" << QByteArray(R"([[["Hello","Ciao"]],null,"it"])") << "it";
    QTest::newRow("translate_a/t names it beside the text")
        << "/translate_a/t" << QByteArray(R"([["Hello","zh-CN"]])") << "zh-cn";
    QTest::newRow("a code the catalogue writes otherwise")
        << "/translate_a/t" << QByteArray(R"([["Hello","he"]])") << "iw";
    QTest::newRow("a code the catalogue lacks")
        << "/translate_a/t" << QByteArray(R"([["Hello","xx-Zz"]])") << "xx-Zz";
    QTest::newRow("none named") << "/translate_a/t" << QByteArray(R"(["Hello"])") << "";
}

void TestTranslateClient::detected_language()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, answer);
    QFETCH(QString, detected);
    FakeHttpServer server([&](const HttpRequest &) { return HttpResponse{200, answer}; });
    TranslateSettings settings = web_settings(server);
    settings.url = server.url(path);
    const auto client = fresh_client(settings);
    const TranslationResult reply = client->translate("ciao", "auto", "en");
    QVERIFY2(reply.ok(), qPrintable(reply.message()));
    QCOMPARE(*reply, QStringLiteral("Hello"));
    QCOMPARE(client->detected_language(), detected);
    const QUrlQuery query(QUrl(QString::fromLatin1(server.requests().first().target)));
    QCOMPARE(query.queryItemValue("sl"), QStringLiteral("auto"));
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
    const TranslationResult reply = client->translate("ciao", "it", "en");
    QVERIFY(!reply.ok());
    QCOMPARE(reply.message(), QStringLiteral("il server non ha risposto in tempo."));
    QVERIFY(timer.elapsed() < 9000); // by the deadline, with a margin for a busy machine
}

void TestTranslateClient::interrupted_request_is_the_translation_s_interruption()
{
    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse r;
        r.never_answer = true;
        return r;
    });
    std::optional<TranslationResult> reply;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        reply =
            fresh_client(web_settings(server), test_limits(60000))->translate("ciao", "it", "en");
    }));
    worker->start();
    QTRY_COMPARE(server.requests().size(), 1);
    worker->requestInterruption();
    QVERIFY(worker->wait(10000));
    QVERIFY(reply && !reply->ok());
    // A job stopped anywhere is asked about in one way.
    QVERIFY(reply->kind() == TranslationFailure::Interrupted);
    QVERIFY(!reply->kind().network());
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
    const TranslationResult reply = client->translate("ciao", "it", "en");
    QVERIFY(!reply.ok());
    QCOMPARE(reply.message(), QStringLiteral("connessione rifiutata dal server."));
}

void TestTranslateClient::cloud_protocol_with_key()
{
    FakeHttpServer server([](const HttpRequest &) {
        return HttpResponse{200,
                            R"({"data":{"translations":[{"translatedText":"It&#39;s fine"}]}})"};
    });
    const auto client = fresh_client(cloud_settings(server, "k-123-secret"));
    const TranslationResult reply = client->translate("Va bene", "iw", "zh-tw");
    QVERIFY2(reply.ok(), qPrintable(reply.message()));
    QCOMPARE(*reply, QStringLiteral("It's fine"));

    const HttpRequest &request = server.requests().first();
    QCOMPARE(request.headers.value("x-goog-api-key"), QByteArray("k-123-secret"));
    QVERIFY(!request.target.contains("secret"));
    QVERIFY(!request.body.contains("secret"));
    QCOMPARE(form_value(request.body, "source"), QStringLiteral("iw"));
    QCOMPARE(form_value(request.body, "target"), QStringLiteral("zh-TW"));
    QCOMPARE(form_value(request.body, "format"), QStringLiteral("text"));
}

void TestTranslateClient::key_problems_data()
{
    using fake_google::KeyAnswer;
    QTest::addColumn<KeyAnswer>("answer");
    QTest::addColumn<QString>("advice"); // then " Risposta del servizio: " and its message

    const QString key = QStringLiteral("la chiave impostata in TRADUTTORE_TRANSLATE_KEY");
    const QString project =
        QStringLiteral("progetto della chiave impostata in TRADUTTORE_TRANSLATE_KEY");
    const QString link = fake_google::activation_link("translate.googleapis.com");
    const QString invalid = key + " non è valida: copiala di nuovo dalla console di Google Cloud "
                                  "(API e servizi, Credenziali).";
    const QString disabled = "Cloud Translation API non è attivata nel " + project +
                             ": attivala su %1 (l'attivazione richiede qualche minuto).";
    const QString billing = "il " + project + " non ha la fatturazione attiva: attivala su " +
                            fake_google::kBillingLink + ".";
    const QString quota = key + " ha superato la sua quota (HTTP %1). Riprova più tardi oppure "
                                "aumenta la quota del progetto nella console di Google Cloud.";

    QTest::newRow("API_KEY_INVALID") << KeyAnswer::InvalidKey << invalid;
    QTest::newRow("invalid key, message only") << KeyAnswer::InvalidKeyMessageOnly << invalid;
    QTest::newRow("SERVICE_DISABLED") << KeyAnswer::ServiceDisabled << disabled.arg(link);
    QTest::newRow("disabled, link in the message")
        << KeyAnswer::ServiceDisabledMessageOnly << disabled.arg(link);
    QTest::newRow("disabled, links off the console")
        << KeyAnswer::ForeignLink
        << "Cloud Translation API non è attivata nel " + project +
               ": attivala nella console di Google Cloud (l'attivazione richiede qualche minuto).";
    QTest::newRow("billing") << KeyAnswer::Billing << billing;
    QTest::newRow("BILLING_DISABLED") << KeyAnswer::BillingWithReason << billing;
    QTest::newRow("API_KEY_SERVICE_BLOCKED")
        << KeyAnswer::ServiceBlocked
        << key + " è limitata ad altre API: nella console di Google Cloud (Credenziali) aggiungi "
                 "Cloud Translation API alle API consentite per la chiave.";
    QTest::newRow("API_KEY_HTTP_REFERRER_BLOCKED")
        << KeyAnswer::ReferrerBlocked
        << key + " è limitata ai siti web (referrer HTTP), ma un programma desktop non invia "
                 "alcun referrer: nella console di Google Cloud limitala per API o per indirizzo "
                 "IP.";
    QTest::newRow("Daily Limit Exceeded") << KeyAnswer::DailyLimit << quota.arg(403);
    QTest::newRow("User Rate Limit Exceeded") << KeyAnswer::UserRateLimit << quota.arg(403);
    QTest::newRow("RESOURCE_EXHAUSTED") << KeyAnswer::ResourceExhausted << quota.arg(429);
}

void TestTranslateClient::key_problems()
{
    QFETCH(fake_google::KeyAnswer, answer);
    QFETCH(QString, advice);
    const HttpResponse response = fake_google::key_answer(
        answer, QStringLiteral("translate.googleapis.com"), QStringLiteral("Cloud Translation API"),
        QStringLiteral("google.cloud.translate.v2.TranslateService."
                       "TranslateText"));
    FakeHttpServer server([&](const HttpRequest &) { return response; });
    const auto client = fresh_client(cloud_settings(server, "chiave-propria"));
    const TranslationResult reply = client->translate("ciao", "it", "en");
    QVERIFY(!reply.ok());
    const QString message = QJsonDocument::fromJson(response.body)
                                .object()
                                .value("error")
                                .toObject()
                                .value("message")
                                .toString();
    QVERIFY(!message.isEmpty());
    QCOMPARE(reply.message(), advice + " Risposta del servizio: " + message);
    QVERIFY(!reply.message().contains("chiave-propria"));
    QCOMPARE(server.requests().size(), 1); // no walk, no second request with a key
}

void TestTranslateClient::answer_without_key_problem_quotes_the_service()
{
    FakeHttpServer server([](const HttpRequest &) {
        return HttpResponse{
            400,
            R"({"error":{"code":400,"message":"Invalid Value","errors":[{"message":"Invalid Value","domain":"global","reason":"invalid"}],"status":"INVALID_ARGUMENT"}})"};
    });
    const auto client = fresh_client(cloud_settings(server, "chiave-propria"));
    const TranslationResult reply = client->translate("ciao", "it", "en");
    QCOMPARE(reply.message(), QStringLiteral("il servizio ha rifiutato la richiesta (HTTP 400 "
                                             "INVALID_ARGUMENT): Invalid Value"));
}

void TestTranslateClient::one_connection_serves_every_chunk()
{
    FakeHttpServer server([](const HttpRequest &request) {
        return web_answer(QString::number(fake_google::web_text(request).size()) + ';');
    });
    ScopedServices scoped(real_client_for(server));

    // Two chunks of 5000 (POST) and a short last one (GET).
    const QString text = QString(4999, 'a') + u' ' + QString(4999, 'b') + QStringLiteral(" ciao");
    TranslationThread job(text, "it", "en");
    QSignalSpy progress(&job, &TranslationThread::progress);
    QSignalSpy result(&job, &TranslationThread::result);
    QSignalSpy error(&job, &TranslationThread::error);
    job.start();
    QVERIFY(result.wait(10000));
    QVERIFY(job.wait(5000));
    QCOMPARE(result.first().first().toString(), QStringLiteral("5000;5000;4;"));
    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.at(0).first().toInt(), 33);
    QCOMPARE(progress.at(2).first().toInt(), 100);
    QCOMPARE(error.size(), 0);
    QCOMPARE(server.requests().size(), 3);
    QCOMPARE(server.requests().at(0).method, QByteArray("POST"));
    QCOMPARE(server.requests().at(2).method, QByteArray("GET"));
    QCOMPARE(server.connections(), 1);
}

void TestTranslateClient::default_walk_order()
{
    // The walk of the real service, checked without asking it.
    const QList<WebRoute> routes = web_routes(TranslateSettings{});
    QStringList seen;
    for (const WebRoute &route : routes)
        seen.append(route.endpoint.host() + u' ' + route.client);
    QCOMPARE(seen,
             (QStringList{"translate.googleapis.com dict-chrome-ex", "translate.googleapis.com at",
                          "translate.google.com dict-chrome-ex", "translate.google.com at",
                          "translate.googleapis.com gtx", "translate.google.com gtx",
                          "clients5.google.com dict-chrome-ex"}));
    for (const WebRoute &route : routes.first(6)) {
        QCOMPARE(route.endpoint.toString(QUrl::RemoveQuery),
                 QStringLiteral("https://%1/translate_a/single").arg(route.endpoint.host()));
        QCOMPARE(route.api, WebApi::Single);
    }
    QCOMPARE(routes.last().endpoint.toString(),
             QStringLiteral("https://clients5.google.com/translate_a/t"));
    QCOMPARE(routes.last().api, WebApi::T);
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
