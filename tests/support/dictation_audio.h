#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Speech is made and the audio server is looked at with espeak-ng, sox and
// pactl, programs of the Linux host that a Windows build of the tests cannot
// start under Wine: a test function that needs them skips there.
#ifdef Q_OS_WIN
#define SKIP_WITHOUT_HOST_AUDIO_TOOLS()                                                            \
    QSKIP("needs espeak-ng, sox and pactl, which a Windows program cannot start")
#else
#define SKIP_WITHOUT_HOST_AUDIO_TOOLS()                                                            \
    do {                                                                                           \
    } while (false)
#endif

// 16 kHz mono 16-bit PCM for the dictation tests and benchmarks.
namespace dictation_audio {

inline constexpr int kRate = 16000;

// Italian speech made with espeak-ng and resampled with sox; empty (with a
// reason in *error) when either tool failed.
QByteArray speech(const QString &text, QString *error);

QByteArray silence(int ms);
// White noise of the given RMS; the same seed gives the same samples.
QByteArray noise(int ms, double rms, unsigned seed = 1);
// A loud burst of the given length, like a click or a knock.
QByteArray burst(int ms);
// Sums b onto a, sample by sample, with saturation; a keeps its length.
QByteArray mix(QByteArray a, const QByteArray &b);

inline double duration_ms(const QByteArray &pcm)
{
    return pcm.size() / 2 * 1000.0 / kRate;
}

// Recording streams open on the test audio server; -1 when pactl failed.
int recording_streams();

// Recording streams of one process on a server (PULSE_SERVER's value, empty
// for the test audio server); -1 when pactl failed.
int recording_streams_of(qint64 pid, const QString &pulse_server = {});

// A PulseAudio server of a test's own, laid out like the shared one by
// scripts/audio-env.sh, for cases that kill or change their server: the other
// tests keep theirs. Stopped when destroyed.
class PrivateAudioServer {
public:
    PrivateAudioServer();
    ~PrivateAudioServer();
    PrivateAudioServer(const PrivateAudioServer &) = delete;
    PrivateAudioServer &operator=(const PrivateAudioServer &) = delete;

    bool ok() const { return m_pid > 0; }
    const QString &error() const { return m_error; }
    const QString &pulse_server() const { return m_pulse_server; }
    qint64 pid() const { return m_pid; }

    // Sends a signal to the server process (SIGKILL, SIGSTOP, SIGCONT).
    void signal(int sig) const;
    // Runs pactl against this server: its output, or a null array when it failed.
    QByteArray pactl(const QStringList &args) const;
    // base with PULSE_SERVER pointing here, and XDG_RUNTIME_DIR too, so that a
    // speech-dispatcher that a program spawns plays here and ends with it.
    QProcessEnvironment environment(QProcessEnvironment base) const;

private:
    QString m_dir;
    QString m_pulse_server;
    QString m_runtime_dir;
    qint64 m_pid = 0;
    QString m_error;
};

// Writes PCM as a WAV file.
bool write_wav(const QString &path, const QByteArray &pcm);

} // namespace dictation_audio
