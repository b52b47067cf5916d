#include "app/connectivity_probe.h"
#include "app/main_window.h"
#include "platform/system_proxy.h"
#include "support/fake_http_server.h"
#include "support/fake_services.h"
#include "support/proxy_environment.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <atomic>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

const QString kConnectedLabel = QStringLiteral("<font color='green'>Connesso a Internet</font>");
const QString kDisconnectedLabel =
    QStringLiteral("<font color='red'>Nessuna connessione Internet</font>");

// A loopback port that refuses connections: bound once, then released.
quint16 refused_port()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

#ifdef Q_OS_LINUX
// A loopback port whose listening queue is full: the kernel drops every new
// SYN, as a network that silently drops packets does, and a connection
// attempt waits for the system's time-out (about two minutes).
class SilentPort {
public:
    SilentPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        // One queued connection fills a queue of length 0; nobody accepts it.
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_filler, reinterpret_cast<sockaddr *>(&address), size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentPort()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};
#endif

// A proxy that answers CONNECT with status (0: never answers).
HttpResponse proxy_answer(int status)
{
    HttpResponse response;
    response.status = status;
    response.never_answer = status == 0;
    return response;
}

// What a check gave: kReached, or the failure's kind.
constexpr int kReached = -1;
int outcome_of(const Connectivity &checked)
{
    if (checked.ok())
        return kReached;
    // A failure says why, in a sentence of its own.
    if (checked.message().isEmpty() || !checked.message().endsWith(u'.'))
        qFatal("a failed check without its reason: %s", qPrintable(checked.message()));
    return int(checked.kind());
}

// Runs the probe on a thread of its own, so this thread's loop serves the fakes.
int check_while_serving(TcpConnectivityProbe &probe)
{
    int reachable = kReached;
    const std::unique_ptr<QThread> thread(
        QThread::create([&] { reachable = outcome_of(probe.check()); }));
    thread->start();
    // Not a spy on finished: it would be filled on the probe's thread, and a
    // probe that ends before the wait begins would not be seen.
    if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 20000))
        qFatal("the probe did not end");
    thread->wait();
    return reachable;
}

// A SOCKS 5 proxy that takes no authentication and answers a CONNECT by
// name with success or "not allowed"; remembers the host and port asked for.
class FakeSocks5Proxy {
public:
    explicit FakeSocks5Proxy(bool allow)
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            return;
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, allow] {
            QTcpSocket *client = m_server.nextPendingConnection();
            auto buffer = std::make_shared<QByteArray>();
            auto greeted = std::make_shared<bool>(false);
            QObject::connect(client, &QTcpSocket::readyRead, client, [=, this] {
                *buffer += client->readAll();
                if (!*greeted) {
                    // VER, NMETHODS, METHODS
                    if (buffer->size() < 2 || buffer->size() < 2 + quint8(buffer->at(1)))
                        return;
                    buffer->remove(0, 2 + quint8(buffer->at(1)));
                    *greeted = true;
                    client->write(QByteArray::fromHex("0500"));
                }
                // VER CMD RSV ATYP=3 LEN NAME PORT
                if (buffer->size() < 5 || buffer->size() < 7 + quint8(buffer->at(4)))
                    return;
                const int length = quint8(buffer->at(4));
                const QByteArray name = buffer->mid(5, length);
                const int port =
                    quint8(buffer->at(5 + length)) << 8 | quint8(buffer->at(6 + length));
                if (buffer->at(1) == 1 && buffer->at(3) == 3)
                    m_asked.append(name + ':' + QByteArray::number(port));
                client->write(
                    QByteArray::fromHex(allow ? "05000001000000000000" : "05020001000000000000"));
                buffer->clear();
            });
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    const QList<QByteArray> &asked() const { return m_asked; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_asked;
};

// Takes away whatever proxy a test set.
struct ProxyRestorer {
    ~ProxyRestorer() { clear_proxy_environment(); }
};

// What the window looked like while its probe ran.
struct ProbeSight {
    int calls = 0;
    bool window_found = false;
    bool label_empty = false;
    bool menus_exist = true;
    bool controls_exist = true;
    bool visible = true;
};

class WatchingProbe final : public ConnectivityProbe {
public:
    explicit WatchingProbe(std::shared_ptr<ProbeSight> sight)
        : m_sight(std::move(sight))
    {
    }

    Connectivity check() override
    {
        ++m_sight->calls;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<MainWindow *>(widget);
            if (!window)
                continue;
            auto *label = window->findChild<QLabel *>(QStringLiteral("connection_status_label"));
            m_sight->window_found = true;
            m_sight->label_empty = label && label->text().isEmpty();
            m_sight->menus_exist = window->findChild<QMenuBar *>() != nullptr;
            m_sight->controls_exist = window->findChild<QPushButton *>() != nullptr;
            m_sight->visible = window->isVisible();
        }
        return {};
    }

private:
    std::shared_ptr<ProbeSight> m_sight;
};

} // namespace

class TestConnectivity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void real_probe_data();
    void real_probe();
    void probe_sends_nothing_and_closes();
    void silent_network_gives_up_in_time();
    void through_the_proxy_data();
    void through_the_proxy();
    void status_label_data();
    void status_label();
    void check_runs_once_before_menus_and_controls();
    void window_takes_the_check_started_ahead_data();
    void window_takes_the_check_started_ahead();
};

void TestConnectivity::initTestCase()
{
    // Without desktop settings libproxy answers from the *_proxy variables
    // that the proxy cases set.
    clear_proxy_environment();
    // The reader set up before the cases: the variables they set must still
    // be found afterwards.
    (void)system_proxy_for(QUrl(QStringLiteral("https://sito.invalid/")));
}

void TestConnectivity::real_probe_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("outcome"); // kReached or a NetworkFailure

    const int network = int(NetworkFailure::Network);
    QTest::newRow("listening port by address") << "127.0.0.1" << true << kReached;
    QTest::newRow("listening port by name") << "localhost" << true << kReached;
    QTest::newRow("refused port") << "127.0.0.1" << false << network;
    // The .invalid domain never resolves, so no public resolver answer is needed.
    QTest::newRow("unresolvable name") << "nonexistent.invalid" << true << network;
}

void TestConnectivity::real_probe()
{
    QFETCH(QString, host);
    QFETCH(bool, listening);
    QFETCH(int, outcome);

    QTcpServer server;
    quint16 port = 0;
    if (listening) {
        QVERIFY(server.listen(QHostAddress::Any));
        port = server.serverPort();
    } else {
        port = refused_port();
        QVERIFY(port != 0);
    }
    QCOMPARE(outcome_of(TcpConnectivityProbe(host, port).check()), outcome);
#ifdef Q_OS_LINUX
    // Only a proxy loads curl, megabytes at start; the proxy cases come later.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY(!maps.readAll().contains("libcurl"));
#endif
}

void TestConnectivity::probe_sends_nothing_and_closes()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QVERIFY(TcpConnectivityProbe(QStringLiteral("127.0.0.1"), server.serverPort()).check().ok());

    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    QVERIFY(peer);
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(peer->readAll(), QByteArray());
}

void TestConnectivity::silent_network_gives_up_in_time()
{
#ifdef Q_OS_LINUX
    SilentPort silent;
    QVERIFY(silent.port() != 0);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(
        outcome_of(TcpConnectivityProbe(QStringLiteral("127.0.0.1"), silent.port(), 1000).check()),
        int(NetworkFailure::Timeout));
    QVERIFY2(timer.elapsed() >= 900, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // The default bound is a few seconds, far below the system's two minutes.
    QVERIFY(TcpConnectivityProbe::kDefaultTimeoutMs <= 10000);
#else
    QSKIP("needs Linux's listening queue to drop connections");
#endif
}

void TestConnectivity::through_the_proxy_data()
{
    QTest::addColumn<QString>("kind"); // of proxy: "http" or "socks5"
    QTest::addColumn<int>("status");   // HTTP: its answer to CONNECT (0: none); -1: nothing listens
    QTest::addColumn<int>("outcome");  // kReached or a NetworkFailure
    QTest::addColumn<QByteArray>("login"); // in the proxy's address, as user:password

    const int network = int(NetworkFailure::Network);
    const int timeout = int(NetworkFailure::Timeout);
    QTest::newRow("http proxy opens the tunnel") << "http" << 200 << kReached << QByteArray();
    QTest::newRow("http proxy with a login")
        << "http" << 200 << kReached << QByteArray("ut%40ente:pw");
    QTest::newRow("http proxy refuses the tunnel") << "http" << 403 << network << QByteArray();
    QTest::newRow("http proxy down") << "http" << -1 << network << QByteArray();
    QTest::newRow("http proxy never answers") << "http" << 0 << timeout << QByteArray();
    QTest::newRow("socks5 proxy connects") << "socks5" << 200 << kReached << QByteArray();
    QTest::newRow("socks5 proxy refuses") << "socks5" << 403 << network << QByteArray();
    QTest::newRow("socks5 proxy down") << "socks5" << -1 << network << QByteArray();
}

void TestConnectivity::through_the_proxy()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(int, outcome);
    QFETCH(QByteArray, login);

#ifdef Q_OS_WIN
    QSKIP("Windows takes its proxy from the system's settings, which are not the test's to set");
#endif
    ProxyRestorer restorer;
    FakeHttpServer http_proxy([status](const HttpRequest &) { return proxy_answer(status); });
    FakeSocks5Proxy socks_proxy(status == 200);
    quint16 port = kind == u"http" ? http_proxy.port() : socks_proxy.port();
    if (status < 0)
        port = refused_port();
    QVERIFY(port != 0);
    qputenv("https_proxy", kind.toLatin1() + "://" +
                               (login.isEmpty() ? QByteArray() : login + '@') +
                               "127.0.0.1:" + QByteArray::number(port));

    // The name resolves nowhere, so only a tunnel through the proxy can reach it.
    TcpConnectivityProbe probe(QStringLiteral("sito.invalid"), 80, 1500);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(check_while_serving(probe), outcome);
    // A silent proxy is given up on at the time-out.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    if (status < 0)
        return;
    if (kind == u"http") {
        QCOMPARE(http_proxy.requests().size(), 1);
        QCOMPARE(http_proxy.requests().first().method, QByteArray("CONNECT"));
        QCOMPARE(http_proxy.requests().first().target, QByteArray("sito.invalid:443"));
        const QByteArray expected =
            login.isEmpty() ? QByteArray()
                            : "Basic " + QByteArray::fromPercentEncoding(login).toBase64();
        QCOMPARE(http_proxy.requests().first().headers.value("proxy-authorization"), expected);
    } else {
        QCOMPARE(socks_proxy.asked(), QList<QByteArray>{"sito.invalid:443"});
    }
}

void TestConnectivity::status_label_data()
{
    QTest::addColumn<QString>("real_host"); // empty: a fixed outcome
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("why"); // the accessible description

    const QString connected = QStringLiteral("Connesso a Internet");
    const QString disconnected = QStringLiteral("Nessuna connessione Internet");
    QTest::newRow("connected") << QString() << true << kConnectedLabel << connected << QString();
    QTest::newRow("not connected") << QString() << false << kDisconnectedLabel << disconnected
                                   << "Verifica non riuscita: rete assente";
    QTest::newRow("real probe, listening loopback port")
        << "127.0.0.1" << true << kConnectedLabel << connected << QString();
    QTest::newRow("real probe, unresolvable name")
        << "nonexistent.invalid" << false << kDisconnectedLabel << disconnected
        << "Verifica non riuscita: impossibile collegarsi a nonexistent.invalid.";
}

void TestConnectivity::status_label()
{
    QFETCH(QString, real_host);
    QFETCH(bool, reachable);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(QString, why);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    Services services = fake_services(reachable, std::make_shared<FakeTranslationState>());
    if (!real_host.isEmpty()) {
        const quint16 port = server.serverPort();
        services.connectivity_probe = [real_host, port] {
            return std::make_unique<TcpConnectivityProbe>(real_host, port);
        };
    }
    ScopedServices scoped(services);
    MainWindow window;

    auto *label = window.findChild<QLabel *>(QStringLiteral("connection_status_label"));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->accessibleName(), status);
    QCOMPARE(label->toolTip(), status);
    QCOMPARE(label->accessibleDescription(), why);
    // The font markup must be rendered, not shown as text.
    QCOMPARE(label->textFormat(), Qt::AutoText);
    QVERIFY(Qt::mightBeRichText(label->text()));
}

void TestConnectivity::check_runs_once_before_menus_and_controls()
{
    auto sight = std::make_shared<ProbeSight>();
    Services services = no_services();
    services.connectivity_probe = [sight] { return std::make_unique<WatchingProbe>(sight); };
    ScopedServices scoped(services);
    MainWindow window;

    QCOMPARE(sight->calls, 1);
    QVERIFY(sight->window_found);
    QVERIFY(sight->label_empty);
    QVERIFY(!sight->menus_exist);
    QVERIFY(!sight->controls_exist);
    QVERIFY(!sight->visible);
    // Showing the window and running its loop asks nothing again.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(sight->calls, 1);
}

// A probe with a fixed outcome that notes the thread it ran on.
class ThreadNotingProbe final : public ConnectivityProbe {
public:
    ThreadNotingProbe(bool outcome, std::shared_ptr<std::atomic<QThread *>> ran_on)
        : m_outcome(outcome)
        , m_ran_on(std::move(ran_on))
    {
    }
    Connectivity check() override
    {
        m_ran_on->store(QThread::currentThread());
        if (m_outcome)
            return {};
        return Failure(NetworkFailure::Timeout, QStringLiteral("nessuna risposta."));
    }

private:
    bool m_outcome;
    std::shared_ptr<std::atomic<QThread *>> m_ran_on;
};

void TestConnectivity::window_takes_the_check_started_ahead_data()
{
    QTest::addColumn<QString>("real_host"); // empty: a fixed outcome
    QTest::addColumn<bool>("ahead");        // the outcome of the check started ahead
    QTest::addColumn<QString>("text");

    QTest::newRow("connected ahead") << QString() << true << kConnectedLabel;
    QTest::newRow("not connected ahead") << QString() << false << kDisconnectedLabel;
    QTest::newRow("real probe ahead, listening loopback port")
        << "127.0.0.1" << true << kConnectedLabel;
    QTest::newRow("real probe ahead, unresolvable name")
        << "nonexistent.invalid" << false << kDisconnectedLabel;
}

void TestConnectivity::window_takes_the_check_started_ahead()
{
    QFETCH(QString, real_host);
    QFETCH(bool, ahead);
    QFETCH(QString, text);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    auto ran_on = std::make_shared<std::atomic<QThread *>>(nullptr);
    auto made = std::make_shared<std::atomic<int>>(0);
    Services services = no_services();
    services.connectivity_probe = [=]() -> std::unique_ptr<ConnectivityProbe> {
        ++*made;
        if (!real_host.isEmpty())
            return std::make_unique<TcpConnectivityProbe>(real_host, port);
        return std::make_unique<ThreadNotingProbe>(ahead, ran_on);
    };
    ScopedServices scoped(services);
    start_connectivity_check_ahead();
    QCOMPARE(made->load(), 1);
    // From here on a check of the window's own would give the other outcome.
    ConnectivityProbes::install([=] {
        ++*made;
        return std::make_unique<ThreadNotingProbe>(!ahead,
                                                   std::make_shared<std::atomic<QThread *>>());
    });

    {
        MainWindow window;
        auto *label = window.findChild<QLabel *>(QStringLiteral("connection_status_label"));
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(made->load(), 1);
        if (real_host.isEmpty()) {
            QVERIFY(ran_on->load() != nullptr);
            QVERIFY(ran_on->load() != QThread::currentThread());
        }
    }

    // Its outcome is taken once: a second window runs its own check.
    MainWindow second;
    auto *label = second.findChild<QLabel *>(QStringLiteral("connection_status_label"));
    QVERIFY(label);
    QCOMPARE(label->text(), ahead ? kDisconnectedLabel : kConnectedLabel);
    QCOMPARE(made->load(), 2);
}

QTEST_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
