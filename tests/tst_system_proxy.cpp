#include "platform/system_proxy.h"
#include "support/proxy_environment.h"

#include <QtTest>

// libproxy answers from the *_proxy variables when no desktop settings are
// found, as under the test's bare environment.
class TstSystemProxy : public QObject {
    Q_OBJECT

private slots:
    void init() { clear_proxy_environment(); }
    void cleanup() { init(); }

    void answer_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("proxied");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");

        const int http = int(ProxyServer::Kind::Http);
        const int socks = int(ProxyServer::Kind::Socks5);
        const QString service = QStringLiteral("https://translation.example/translate");
        QTest::newRow("none set: direct")
            << QByteArray() << QByteArray() << service << false << 0 << QString() << 0;
        QTest::newRow("https proxy")
            << QByteArrayLiteral("https_proxy") << QByteArrayLiteral("http://10.1.2.3:3128")
            << service << true << http << QStringLiteral("10.1.2.3") << 3128;
        QTest::newRow("credentials are not the host")
            << QByteArrayLiteral("https_proxy") << QByteArrayLiteral("http://u:p@proxy.lan:8000")
            << service << true << http << QStringLiteral("proxy.lan") << 8000;
        QTest::newRow("socks5") << QByteArrayLiteral("https_proxy")
                                << QByteArrayLiteral("socks5://10.0.0.9:1080") << service << true
                                << socks << QStringLiteral("10.0.0.9") << 1080;
        QTest::newRow("https only for https urls")
            << QByteArrayLiteral("https_proxy") << QByteArrayLiteral("http://10.1.2.3:3128")
            << QStringLiteral("http://www.example.org/") << false << 0 << QString() << 0;
        QTest::newRow("an unusable kind is passed over")
            << QByteArrayLiteral("https_proxy") << QByteArrayLiteral("ftp://10.1.2.3:21") << service
            << false << 0 << QString() << 0;
        QTest::newRow("loopback never goes through one")
            << QByteArrayLiteral("https_proxy") << QByteArrayLiteral("http://10.1.2.3:3128")
            << QStringLiteral("https://127.0.0.1:8443/translate") << false << 0 << QString() << 0;
    }

    void answer()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, url);
        QFETCH(bool, proxied);
        if (!variable.isEmpty())
            qputenv(variable.constData(), value);
        const std::optional<ProxyServer> proxy = system_proxy_for(QUrl(url));
        QCOMPARE(proxy.has_value(), proxied);
        if (!proxied)
            return;
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        QCOMPARE(int(proxy->kind), kind);
        QCOMPARE(proxy->host, host);
        QCOMPARE(int(proxy->port), port);
    }

    void keeps_the_login()
    {
        qputenv("https_proxy", "http://ut%40ente:pa%3Ass@proxy.lan:8000");
        const std::optional<ProxyServer> proxy =
            system_proxy_for(QUrl(QStringLiteral("https://translation.example/")));
        QVERIFY(proxy);
        QCOMPARE(proxy->host, QStringLiteral("proxy.lan"));
        QCOMPARE(proxy->user, QStringLiteral("ut@ente"));
        QCOMPARE(proxy->password, QStringLiteral("pa:ss"));
    }
};

QTEST_GUILESS_MAIN(TstSystemProxy)
#include "tst_system_proxy.moc"
