/*
 * Talks SSIP to speech-dispatcher over a local or TCP socket, blocking the caller, and turns its
 * voice list into VoiceInfo entries. open() has to connect first, since command() works on the
 * socket it stores. The data lines command() gathers are the input of parse_synthesis_voices(),
 * which gives each voice an id that parse_speechd_voice_id() can take apart again.
 */
#include "ssip_session.h"

#include "voice_info.h"

#include <QLocalSocket>
#include <QTcpSocket>

namespace {

// Bounds each single wait, not a whole command: a long reply may take longer in total while data
// keeps arriving.
constexpr int kReplyTimeoutMs = 5000;
constexpr QChar kIdSeparator = u'\t'; // SSIP itself separates the fields by tabs

} // namespace

SsipSession::SsipSession() = default;
SsipSession::~SsipSession() {
    // The socket is null if no connection was ever made.
    if (m_socket && m_socket->isOpen()) {
        m_socket->write("QUIT\r\n");
        m_socket->waitForBytesWritten(200);
    }
}

bool SsipSession::open(const SsipAddress &address, QString *error) {
    if (!address.unix_path.isEmpty()) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(address.unix_path);
        if (!socket->waitForConnected(kReplyTimeoutMs)) {
            *error = socket->errorString();
            return false;
        }
        // Stored only once connected, so a failed attempt leaves the member as it was.
        m_socket = std::move(socket);
    } else {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(address.host, address.port);
        if (!socket->waitForConnected(kReplyTimeoutMs)) {
            *error = socket->errorString();
            return false;
        }
        m_socket = std::move(socket);
    }
    // Colons separate the parts of the client name and spaces the command's arguments, so neither
    // may come from the user name: "a b:c" becomes "a_b_c".
    QByteArray user = qgetenv("USER").replace(' ', '_').replace(':', '_');
    if (user.isEmpty())
        user = "user";
    return command("SET SELF CLIENT_NAME " + user + ":traduttore:voices", error).has_value();
}

std::optional<QByteArray> SsipSession::read_line(QString *error) {
    while (!m_socket->canReadLine()) {
        if (!m_socket->waitForReadyRead(kReplyTimeoutMs)) {
            *error = QStringLiteral("nessuna risposta da speech-dispatcher");
            return std::nullopt;
        }
    }
    QByteArray line = m_socket->readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

std::optional<QByteArrayList> SsipSession::command(const QByteArray &line, QString *error) {
    m_socket->write(line + "\r\n");
    QByteArrayList data;
    for (;;) {
        const std::optional<QByteArray> reply = read_line(error);
        if (!reply)
            return std::nullopt;
        // A three-digit code and its separator are the minimum; the test of position 3 below
        // relies on it.
        if (reply->size() < 4) {
            *error = QStringLiteral("risposta non valida da speech-dispatcher");
            return std::nullopt;
        }
        // A hyphen after the code means more lines follow: "249-x" adds "x" to the data, while
        // "249 OK" ends the reply.
        if (reply->at(3) == '-') {
            data.append(reply->mid(4));
            continue;
        }
        // Final line: 2xx is success, anything else a refusal with its reason.
        if (reply->at(0) != '2') {
            *error = QStringLiteral("speech-dispatcher ha rifiutato il comando (%1)")
                         .arg(QString::fromUtf8(*reply));
            return std::nullopt;
        }
        return data;
    }
}

QList<VoiceInfo> parse_synthesis_voices(const QString &module, const QByteArrayList &lines) {
    QList<VoiceInfo> voices;
    voices.reserve(lines.size());
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // value() gives an empty array for a missing field, so a line holding just "n" still makes
        // a voice, without language or variant.
        const QString name = QString::fromUtf8(fields.value(0));
        if (name.isEmpty())
            continue;
        const QString language = QString::fromUtf8(fields.value(1));
        const QString variant = QString::fromUtf8(fields.value(2));
        QStringList languages;
        if (!language.isEmpty() && language != QLatin1String("none"))
            languages.append(language);
        voices.append({speechd_voice_id(module, name, variant), name, languages});
    }
    return voices;
}

QString speechd_voice_id(const QString &module, const QString &name, const QString &variant) {
    return module + kIdSeparator + name + kIdSeparator + variant;
}

std::optional<SpeechdVoiceId> parse_speechd_voice_id(const QString &id) {
    const QStringList parts = id.split(kIdSeparator);
    // An extra tab inside a field would give four parts, and the id is refused.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return std::nullopt;
    return SpeechdVoiceId{parts[0], parts[1], parts[2]};
}
