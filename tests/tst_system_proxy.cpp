#include "platform/http_client.h"
#include "platform/process_exit.h"
#include "platform/system_proxy.h"
#include "support/fake_http_server.h"
#include "support/proxy_environment.h"

#include <QtTest>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The columns of the expected proxy, last in a table's row.
void add_expected_columns()
{
    QTest::addColumn<bool>("proxied");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
}

// The current row's proxy (columns proxied, kind, host, port), or none.
void compare_with_row(const std::optional<ProxyServer> &proxy)
{
    QFETCH(bool, proxied);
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

// A helper of a few shell lines, in dir.
QString write_helper(const QTemporaryDir &dir, const QByteArray &lines,
                     const QString &name = QStringLiteral("helper"))
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + lines + '\n');
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// No child of the test is left behind, running or unreaped.
bool no_child_left()
{
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

const QUrl kService(QStringLiteral("https://translation.example/translate"));

} // namespace

// libproxy answers from the *_proxy variables when no desktop settings are
// found, as under the test's bare environment; it runs in the program's
// helper (built beside the tests as beside the program), whose answers are
// taken only when complete and within a deadline.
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
        add_expected_columns();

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
        if (!variable.isEmpty())
            qputenv(variable.constData(), value);
        const std::optional<ProxyServer> proxy = system_proxy_for(QUrl(url));
        compare_with_row(proxy);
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

    void helper_answer_data()
    {
        QTest::addColumn<QByteArray>("lines"); // of the helper's script
        QTest::addColumn<int>("deadline_ms");
        add_expected_columns();

        const int http = int(ProxyServer::Kind::Http);
        const int socks = int(ProxyServer::Kind::Socks5);
        QTest::newRow("the first usable answer wins")
            << QByteArrayLiteral("printf 'ftp://10.0.0.1:21\\nsocks://10.0.0.9\\n"
                                 "http://10.1.2.3:3128\\n.\\n'")
            << 60000 << true << socks << QStringLiteral("10.0.0.9") << 1080;
        QTest::newRow("direct before a proxy")
            << QByteArrayLiteral("printf 'direct://\\nhttp://10.1.2.3:3128\\n.\\n'") << 60000
            << false << 0 << QString() << 0;
        QTest::newRow("answers without the end mark, then ends")
            << QByteArrayLiteral("printf 'http://10.1.2.3:3128\\n'") << 60000 << false << 0
            << QString() << 0;
        QTest::newRow("answers without the end mark, then hangs")
            << QByteArrayLiteral("printf 'http://10.1.2.3:3128\\n'; exec sleep 60") << 1000 << false
            << 0 << QString() << 0;
        QTest::newRow("never answers")
            << QByteArrayLiteral("exec sleep 60") << 1000 << false << 0 << QString() << 0;
        // Taken at the mark, without waiting for the helper's end.
        QTest::newRow("a complete answer, then hangs")
            << QByteArrayLiteral("printf 'http://10.1.2.3:3128\\n.\\n'; exec sleep 60") << 60000
            << true << http << QStringLiteral("10.1.2.3") << 3128;
        // Far within the deadline: the cap on what is read ends it.
        QTest::newRow("an endless answer") << QByteArrayLiteral("exec yes http://10.1.2.3:3128")
                                           << 60000 << false << 0 << QString() << 0;
        QTest::newRow("fails before its end mark")
            << QByteArrayLiteral("printf 'http://10.1.2.3:3128\\n'; exit 1") << 60000 << false << 0
            << QString() << 0;
    }

    void helper_answer()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, deadline_ms);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString helper = write_helper(dir, lines);
        QVERIFY(!helper.isEmpty());

        QElapsedTimer timer;
        timer.start();
        const std::optional<ProxyServer> proxy =
            proxy_from_helper(helper, kService, QDeadlineTimer(deadline_ms));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(no_child_left());
        compare_with_row(proxy);
    }

    // The path and query may hold the user's text, which no command line shows.
    void helper_is_given_only_the_origin()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString helper =
            write_helper(dir, QByteArrayLiteral("printf '%s' \"$*\" > \"$0.url\"; echo .\n"));
        QVERIFY(!helper.isEmpty());
        QVERIFY(!proxy_from_helper(
            helper, QUrl(QStringLiteral("https://translation.example:8443/t?q=testo%20privato")),
            QDeadlineTimer(60000)));
        QFile asked(helper + QStringLiteral(".url"));
        QVERIFY(asked.open(QIODevice::ReadOnly));
        QCOMPARE(asked.readAll(), QByteArray("https://translation.example:8443/"));
    }

    void missing_helper_means_direct()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString missing = dir.filePath(QStringLiteral("traduttore-proxy"));
        // One warning a process, naming the file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(missing)));
        QVERIFY(!proxy_from_helper(missing, kService, QDeadlineTimer(60000)));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(!proxy_from_helper(missing, kService, QDeadlineTimer(60000)));

        // Never one of the working folder's, nor one found on PATH.
        const QString answering =
            write_helper(dir, QByteArrayLiteral("printf 'http://10.1.2.3:3128\\n.\\n'"),
                         QStringLiteral("answers"));
        QVERIFY(!answering.isEmpty());
        QVERIFY(proxy_from_helper(answering, kService, QDeadlineTimer(60000)));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()));
        const std::optional<ProxyServer> relative =
            proxy_from_helper(QStringLiteral("answers"), kService, QDeadlineTimer(60000));
        qputenv("PATH", path);
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(!relative);
        QVERIFY(no_child_left());
    }

    // A child gets standard input, output and error and nothing else: not the
    // connection a session keeps to its service, not libcurl's own sockets,
    // not a pipe that some library opened without close-on-exec.
    void children_hold_only_the_standard_descriptors()
    {
        FakeHttpServer server([](const HttpRequest &) { return HttpResponse{200, "[1]"}; });
        HttpSession session([](const QUrl &) { return std::nullopt; });
        QVERIFY(post_and_wait(session, {server.url(), {}, {}}, "domanda"));
        int library_pipe[2];
        QVERIFY(pipe(library_pipe) == 0);
        const auto closed = qScopeGuard([&] {
            close(library_pipe[0]);
            close(library_pipe[1]);
        });

        // Children that a library starts by itself get none of our sockets.
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        int sockets = 0;
        for (const QString &name : descriptors.entryList(QDir::Files | QDir::System)) {
            if (QFile::symLinkTarget(descriptors.filePath(name)).contains(u"socket:")) {
                ++sockets;
                QVERIFY2(fcntl(name.toInt(), F_GETFD) & FD_CLOEXEC, qPrintable(name));
            }
        }
        QVERIFY(sockets >= 2); // the fake server's and ours, at least

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString listed = dir.filePath(QStringLiteral("descriptors"));
        qputenv("LIST_DESCRIPTORS_TO", QFile::encodeName(listed));
        const auto unset = qScopeGuard([] { qunsetenv("LIST_DESCRIPTORS_TO"); });
        QVERIFY(
            !proxy_from_helper(QStringLiteral(LIST_DESCRIPTORS), kService, QDeadlineTimer(60000)));
        QFile held(listed);
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(held.readAll(), QByteArray("0\n1\n2\n"));
    }

    // Last: the program's close cannot be undone.
    void close_ends_the_wait()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString helper =
            write_helper(dir, QByteArrayLiteral(": > \"$0.started\"; exec sleep 60"));
        QVERIFY(!helper.isEmpty());
        std::future<std::optional<ProxyServer>> asked = std::async(std::launch::async, [helper] {
            return proxy_from_helper(helper, kService, QDeadlineTimer(60000));
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(helper + QStringLiteral(".started")), 10000);
        process_exit::begin_shutdown();
        QCOMPARE(asked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        QVERIFY(!asked.get());
        QVERIFY(no_child_left());
    }
};

QTEST_GUILESS_MAIN(TstSystemProxy)
#include "tst_system_proxy.moc"
