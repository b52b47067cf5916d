// The voice listing over speech-dispatcher's socket, against a fake of the
// service on a Unix socket of its own that answers as the real one does, or
// fails as a broken one would: cut off, an endless list, lines that are not
// the protocol, a drip. The real service is listed by tst_speechd_engine.
#include "speech/engines/speechd/speechd_ssip.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

// What the fake does after its answer to a command.
enum class Then { Nothing, Close, Endless, Drip };

struct Answer {
    QByteArray bytes;
    Then then = Then::Nothing;
};

const QByteArray kModules = "250-espeak-ng\r\n250-rotto\r\n250 OK MODULE LIST SENT\r\n";
const QByteArray kVoices = "249-Italian\tit\tnone\r\n"
                           "249-Italian+Adam\tit\tAdam\r\n"
                           "249-Français\tfr-fr\tnone\r\n"
                           "249-Senza campi\r\n"
                           "249-\tit\tnone\r\n"
                           "249 OK VOICE LIST SENT\r\n";

// The real service's answers; `voices` replaces the voice list's.
Answer real_answer(const QByteArray &command, const QByteArray &voices = kVoices)
{
    if (command == "LIST OUTPUT_MODULES")
        return {kModules};
    if (command == "SET SELF OUTPUT_MODULE espeak-ng")
        return {"216 OK OUTPUT MODULE SET\r\n"};
    if (command.startsWith("SET SELF OUTPUT_MODULE"))
        return {"411 ERR COULDNT SET OUTPUT MODULE\r\n"};
    if (command == "LIST SYNTHESIS_VOICES")
        return {voices};
    return {"300 ERR UNKNOWN COMMAND\r\n"};
}

class FakeSpeechd : public QObject {
public:
    using Script = std::function<Answer(const QByteArray &command)>;

    explicit FakeSpeechd(Script script)
        : m_script(std::move(script))
    {
        m_server.listen(m_dir.filePath(QStringLiteral("speechd.sock")));
        QObject::connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    QString address() const { return QStringLiteral("unix_socket:") + m_server.fullServerName(); }
    QByteArrayList commands() const { return m_commands; }

private:
    void serve(QLocalSocket *socket)
    {
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray command = socket->readLine().trimmed();
                m_commands.append(command);
                const Answer answer = m_script(command);
                switch (answer.then) {
                case Then::Nothing:
                    socket->write(answer.bytes);
                    break;
                case Then::Close:
                    socket->write(answer.bytes);
                    socket->disconnectFromServer();
                    return;
                case Then::Endless:
                    socket->write(answer.bytes);
                    endless(socket);
                    break;
                case Then::Drip:
                    drip(socket, answer.bytes);
                    break;
                }
            }
        });
    }

    void endless(QLocalSocket *socket)
    {
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] {
            if (socket->bytesToWrite() < 64 * 1024)
                socket->write(QByteArray("249-Voce infinita\tit\tnone\r\n").repeated(1000));
        });
        timer->start(1);
    }

    void drip(QLocalSocket *socket, const QByteArray &bytes)
    {
        auto *timer = new QTimer(socket);
        auto at = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, bytes, at] {
            if (*at < bytes.size())
                socket->write(bytes.mid((*at)++, 1));
        });
        timer->start(100);
    }

    QTemporaryDir m_dir;
    QLocalServer m_server;
    Script m_script;
    QByteArrayList m_commands;
};

// Points the listing at an address for one test.
class ScopedAddress {
public:
    explicit ScopedAddress(const QString &address)
        : m_saved(qgetenv("SPEECHD_ADDRESS"))
        , m_was_set(qEnvironmentVariableIsSet("SPEECHD_ADDRESS"))
    {
        qputenv("SPEECHD_ADDRESS", address.toLocal8Bit());
    }
    ~ScopedAddress()
    {
        if (m_was_set)
            qputenv("SPEECHD_ADDRESS", m_saved);
        else
            qunsetenv("SPEECHD_ADDRESS");
    }

private:
    QByteArray m_saved;
    bool m_was_set;
};

struct Listed {
    std::optional<SpeechResult<QList<SpeechdModuleVoices>>> result;
    qint64 ms = -1;
};

// Lists on a thread of its own while this one serves the fake; interrupts
// the listing after interrupt_after_ms when given.
Listed list_serving(const SsipLimits &limits, int interrupt_after_ms = -1)
{
    Listed listed;
    QElapsedTimer timer;
    timer.start();
    QThread *thread = QThread::create([&] {
        listed.result = list_speechd_voices({}, limits);
        listed.ms = timer.elapsed();
    });
    thread->start();
    if (interrupt_after_ms >= 0)
        QTimer::singleShot(interrupt_after_ms, thread, [thread] { thread->requestInterruption(); });
    (void)QTest::qWaitFor([&] { return thread->isFinished(); }, 30000);
    thread->wait();
    delete thread;
    return listed;
}

} // namespace

class TestSpeechdListing : public QObject {
    Q_OBJECT

private slots:
    void lists_every_module_that_can_be_chosen();
    void broken_service_fails_within_bounds_data();
    void broken_service_fails_within_bounds();
    void interruption_ends_a_drip();
};

void TestSpeechdListing::lists_every_module_that_can_be_chosen()
{
    FakeSpeechd fake([](const QByteArray &command) { return real_answer(command); });
    ScopedAddress address(fake.address());
    const Listed listed = list_serving({});
    QVERIFY(listed.result);
    QVERIFY2(*listed.result, qPrintable(listed.result->message()));
    const QList<SpeechdModuleVoices> &modules = listed.result->value();
    // The module the service refused to choose is left out.
    QCOMPARE(modules.size(), 1);
    QCOMPARE(modules.first().module, QStringLiteral("espeak-ng"));
    const QList<VoiceInfo> &voices = modules.first().voices;
    QCOMPARE(voices.size(), 4); // the line without a name is skipped
    QCOMPARE(voices[0].id, QStringLiteral("espeak-ng\tItalian\tnone"));
    QCOMPARE(voices[0].languages, QStringList{QStringLiteral("it")});
    QCOMPARE(voices[1].id, QStringLiteral("espeak-ng\tItalian+Adam\tAdam"));
    QCOMPARE(voices[2].name, QStringLiteral("Français"));
    QCOMPARE(voices[2].languages, QStringList{QStringLiteral("fr-fr")});
    QCOMPARE(voices[3].name, QStringLiteral("Senza campi"));
    QCOMPARE(voices[3].languages, QStringList());
    QCOMPARE(fake.commands(),
             (QByteArrayList{"LIST OUTPUT_MODULES", "SET SELF OUTPUT_MODULE espeak-ng",
                             "LIST SYNTHESIS_VOICES", "SET SELF OUTPUT_MODULE rotto"}));
}

void TestSpeechdListing::broken_service_fails_within_bounds_data()
{
    QTest::addColumn<int>("answer"); // index into the answers below
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("cut off in the middle of the list")
        << 0 << int(SpeechFailure::Unreachable) << "chiuso il collegamento prima della fine";
    QTest::newRow("an endless list") << 1 << int(SpeechFailure::Engine) << "l'elenco supera 1 MiB";
    QTest::newRow("a line that is not the protocol")
        << 2 << int(SpeechFailure::Engine) << "una riga non è del protocollo";
    QTest::newRow("a line without end") << 3 << int(SpeechFailure::Engine) << "troppo lunga";
    QTest::newRow("a drip, a byte a tenth of a second")
        << 4 << int(SpeechFailure::TimedOut) << "non ha elencato le voci entro 2 secondi";
    QTest::newRow("the module list refused")
        << 5 << int(SpeechFailure::Refused) << "ha rifiutato la richiesta";
}

void TestSpeechdListing::broken_service_fails_within_bounds()
{
    QFETCH(int, answer);
    QFETCH(int, kind);
    QFETCH(QString, message);
    const QList<Answer> broken = {
        {"249-Italian\tit\tnone\r\n249-Ital", Then::Close},
        {"249-Italian\tit\tnone\r\n", Then::Endless},
        {"249-Italian\tit\tnone\r\nciao, sono un server web\r\n249 OK VOICE LIST SENT\r\n"},
        {"249-" + QByteArray(8192, 'a'), Then::Endless},
        {kVoices, Then::Drip},
    };
    FakeSpeechd fake([&](const QByteArray &command) {
        if (answer == 5 && command == "LIST OUTPUT_MODULES")
            return Answer{"500 ERR INTERNAL\r\n"};
        if (answer < 5 && command == "LIST SYNTHESIS_VOICES")
            return broken[answer];
        return real_answer(command);
    });
    ScopedAddress address(fake.address());
    SsipLimits limits;
    limits.max_bytes = 1024 * 1024;
    limits.deadline = std::chrono::seconds(2);
    const Listed listed = list_serving(limits);
    QVERIFY(listed.result);
    QVERIFY(!*listed.result);
    QCOMPARE(int(listed.result->kind()), kind);
    QVERIFY2(listed.result->message().contains(message), qPrintable(listed.result->message()));
    // Given up within its deadline, however slow the machine.
    QVERIFY2(listed.ms < 10000, qPrintable(QString::number(listed.ms)));
}

void TestSpeechdListing::interruption_ends_a_drip()
{
    FakeSpeechd fake([](const QByteArray &command) {
        if (command == "LIST SYNTHESIS_VOICES")
            return Answer{kVoices, Then::Drip};
        return real_answer(command);
    });
    ScopedAddress address(fake.address());
    const Listed listed = list_serving({}, 300);
    QVERIFY(listed.result);
    QVERIFY(!*listed.result);
    QCOMPARE(listed.result->kind(), SpeechFailure::Interrupted);
    // Well before the drip's end (about 13 s) or the listing's deadline.
    QVERIFY2(listed.ms < 8000, qPrintable(QString::number(listed.ms)));
}

QTEST_MAIN(TestSpeechdListing)
#include "tst_speechd_listing.moc"
