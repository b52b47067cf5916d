#include "app/connectivity_probe.h"
#include "app/main_window.h"
#include "support/fake_services.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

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

    bool reachable() override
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
        return true;
    }

private:
    std::shared_ptr<ProbeSight> m_sight;
};

} // namespace

class TestConnectivity : public QObject {
    Q_OBJECT

private slots:
    void real_probe_data();
    void real_probe();
    void probe_sends_nothing_and_closes();
    void status_label_data();
    void status_label();
    void check_runs_once_before_menus_and_controls();
};

void TestConnectivity::real_probe_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("reachable");

    QTest::newRow("listening port by address") << "127.0.0.1" << true << true;
    QTest::newRow("listening port by name") << "localhost" << true << true;
    QTest::newRow("refused port") << "127.0.0.1" << false << false;
    // The .invalid domain never resolves, so no public resolver answer is needed.
    QTest::newRow("unresolvable name") << "nonexistent.invalid" << true << false;
}

void TestConnectivity::real_probe()
{
    QFETCH(QString, host);
    QFETCH(bool, listening);
    QFETCH(bool, reachable);

    QTcpServer server;
    quint16 port = 0;
    if (listening) {
        QVERIFY(server.listen(QHostAddress::Any));
        port = server.serverPort();
    } else {
        port = refused_port();
        QVERIFY(port != 0);
    }
    QCOMPARE(TcpConnectivityProbe(host, port).reachable(), reachable);
}

void TestConnectivity::probe_sends_nothing_and_closes()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QVERIFY(TcpConnectivityProbe(QStringLiteral("127.0.0.1"), server.serverPort()).reachable());

    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket *peer = server.nextPendingConnection();
    QVERIFY(peer);
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(peer->readAll(), QByteArray());
}

void TestConnectivity::status_label_data()
{
    QTest::addColumn<QString>("real_host"); // empty: a fixed outcome
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");

    const QString connected = QStringLiteral("Connesso a Internet");
    const QString disconnected = QStringLiteral("Nessuna connessione Internet");
    QTest::newRow("connected") << QString() << true << kConnectedLabel << connected;
    QTest::newRow("not connected") << QString() << false << kDisconnectedLabel << disconnected;
    QTest::newRow("real probe, listening loopback port")
        << "127.0.0.1" << true << kConnectedLabel << connected;
    QTest::newRow("real probe, unresolvable name")
        << "nonexistent.invalid" << false << kDisconnectedLabel << disconnected;
}

void TestConnectivity::status_label()
{
    QFETCH(QString, real_host);
    QFETCH(bool, reachable);
    QFETCH(QString, text);
    QFETCH(QString, status);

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

QTEST_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
