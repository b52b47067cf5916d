#pragma once

#include <QByteArrayList>
#include <QString>
#include <memory>
#include <optional>

class QIODevice;

// Where speech-dispatcher listens: a Unix socket path, or host and port.
struct SsipAddress {
    QString unix_path;
    QString host;
    quint16 port = 0;
};

// A plain SSIP client for long replies such as the voice list, which
// libspeechd parses far too slowly (~1 s for 13,000 voices).
class SsipSession {
public:
    SsipSession();
    ~SsipSession();
    SsipSession(const SsipSession &) = delete;
    SsipSession &operator=(const SsipSession &) = delete;

    bool open(const SsipAddress &address, QString *error);
    // Sends one command; gives the reply's data lines, or none with an error.
    std::optional<QByteArrayList> command(const QByteArray &line, QString *error);

private:
    std::optional<QByteArray> read_line(QString *error);

    std::unique_ptr<QIODevice> m_socket;
};

struct VoiceInfo;

// Voices of one output module from the data lines of LIST SYNTHESIS_VOICES
// ("name<TAB>language<TAB>variant").
QList<VoiceInfo> parse_synthesis_voices(const QString &module, const QByteArrayList &lines);

// The opaque id of a speech-dispatcher voice, and back.
QString speechd_voice_id(const QString &module, const QString &name, const QString &variant);
struct SpeechdVoiceId {
    QString module, name, variant;
};
std::optional<SpeechdVoiceId> parse_speechd_voice_id(const QString &id);
