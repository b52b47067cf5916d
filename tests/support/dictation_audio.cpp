/*
 * Builds test audio as raw mono 16-bit samples at kRate, and controls a private PulseAudio server
 * through a shell script. Speech comes from external tools, while silence, noise and knocks are
 * computed here; the resulting byte arrays can be joined, mixed or written as a WAV file.
 * PrivateAudioServer starts its server in the constructor, keeps the address and process id the
 * script prints, and stops it in the destructor. Failures are reported through error strings or
 * special return values, not exceptions.
 */
#include "dictation_audio.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#ifdef Q_OS_UNIX
#include <signal.h>
#endif

namespace dictation_audio {

namespace {

// Succeeds only on a normal exit with code 0 within 30 seconds; error is written on failure alone
// and must not be null.
bool run_tool(const QString &program, const QStringList &args, QString *error)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + process.errorString() + ' ' +
                 QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

// Clamping has to precede the cast, since converting an out-of-range double to int16_t is
// undefined: 40000.0 becomes 32767.
int16_t clamp_sample(double v)
{
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}

// espeak-ng pads its output with silence; the tests place their own.
QByteArray trim_quiet_ends(const QByteArray &pcm)
{
    const auto *samples = reinterpret_cast<const int16_t *>(pcm.constData());
    qsizetype first = 0;
    qsizetype last = pcm.size() / 2;
    // Both scans stop at the first sample of magnitude 100 or more, so quiet stretches inside the
    // speech stay. If all samples are quiet, first meets last and the result is empty.
    while (first < last && std::abs(samples[first]) < 100)
        ++first;
    while (last > first && std::abs(samples[last - 1]) < 100)
        --last;
    // Sample indexes become byte offsets here: first 3 and last 10 keep 14 bytes from offset 6.
    return pcm.mid(first * 2, (last - first) * 2);
}

} // namespace

QByteArray speech(const QString &text, QString *error)
{
    // The directory and both files vanish when this object goes out of scope, so the samples are
    // read into memory before returning.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    const QString raw = dir.filePath(QStringLiteral("speech.raw"));
    if (!run_tool(QStringLiteral("espeak-ng"),
                  {QStringLiteral("-v"), QStringLiteral("it"), QStringLiteral("-w"), wav, text},
                  error))
        return {};
    // Converts to headerless samples in the format the other functions assume; -D turns dithering
    // off, so no random noise is added.
    if (!run_tool(QStringLiteral("sox"),
                  {QStringLiteral("-D"), wav, QStringLiteral("-r"), QString::number(kRate),
                   QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                   QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer"),
                   QStringLiteral("-t"), QStringLiteral("raw"), raw},
                  error))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + raw;
        return {};
    }
    return trim_quiet_ends(file.readAll());
}

QByteArray silence(int ms)
{
    // The division rounds down to whole samples before doubling, which keeps the byte count even.
    // If kRate were 16000, 25 ms would give 400 samples, or 800 bytes.
    return QByteArray(qsizetype(ms) * kRate / 1000 * 2, '\0');
}

QByteArray noise(int ms, double rms, unsigned seed)
{
    // The generator depends on nothing but the seed, so repeating a call in the same build gives
    // the same noise.
    std::mt19937 generator(seed);
    std::normal_distribution<double> gauss(0.0, rms);
    QByteArray pcm(qsizetype(ms) * kRate / 1000 * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<int16_t *>(pcm.data());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        samples[i] = clamp_sample(gauss(generator));
    return pcm;
}

QByteArray burst(int ms)
{
    // A decaying, noisy knock: broadband like a real click.
    QByteArray pcm = noise(ms, 8000.0, 7);
    auto *samples = reinterpret_cast<int16_t *>(pcm.data());
    const qsizetype n = pcm.size() / 2;
    // The gain falls linearly from 1 and stops just short of 0: four samples are scaled by 1,
    // 0.75, 0.5 and 0.25.
    for (qsizetype i = 0; i < n; ++i)
        samples[i] = clamp_sample(samples[i] * (1.0 - double(i) / double(n)));
    return pcm;
}

// The result keeps the length of a: a longer b is cut, and a shorter one leaves the tail of a
// unchanged. Taking a by value leaves the caller's array untouched. Loud sums saturate, so 30000
// plus 10000 gives 32767.
QByteArray mix(QByteArray a, const QByteArray &b)
{
    auto *out = reinterpret_cast<int16_t *>(a.data());
    const auto *in = reinterpret_cast<const int16_t *>(b.constData());
    const qsizetype n = std::min(a.size(), b.size()) / 2;
    for (qsizetype i = 0; i < n; ++i)
        out[i] = clamp_sample(double(out[i]) + in[i]);
    return a;
}

bool write_wav(const QString &path, const QByteArray &pcm)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 data_size = quint32(pcm.size());
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the remaining header is 36 bytes, so 800
    // bytes of samples give 836.
    out << quint32(36 + data_size);
    out.writeRawData("WAVEfmt ", 8);
    // In order: length of the format block, PCM, one channel, sample rate, bytes per second, bytes
    // per sample frame, bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << data_size;
    out.writeRawData(pcm.constData(), int(pcm.size()));
    return out.status() == QDataStream::Ok;
}

namespace {

// An empty address leaves env as it came, including a PULSE_SERVER it may already hold.
QProcessEnvironment with_server(QProcessEnvironment env, const QString &pulse_server)
{
    if (!pulse_server.isEmpty())
        env.insert(QStringLiteral("PULSE_SERVER"), pulse_server);
    return env;
}

} // namespace

int recording_streams_of(qint64 pid, const QString &pulse_server)
{
    QProcess pactl;
    pactl.setProcessEnvironment(
        with_server(QProcessEnvironment::systemEnvironment(), pulse_server));
    pactl.start(QStringLiteral("pactl"), {"list", "source-outputs"});
    // -1 means the count is unknown, as distinct from 0, which means no stream was found.
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return -1;
    // The closing quote belongs to the mark, so process 12 does not also match 123.
    const QByteArray mark = "application.process.id = \"" + QByteArray::number(pid) + '"';
    return int(pactl.readAllStandardOutput().count(mark));
}

PrivateAudioServer::PrivateAudioServer()
{
    QProcess script;
    script.start(QStringLiteral("bash"), {QStringLiteral(AUDIO_ENV_SCRIPT), "start"});
    if (!script.waitForFinished(30000) || script.exitCode() != 0) {
        m_error = QStringLiteral("audio-env.sh start failed: ") +
                  QString::fromLocal8Bit(script.readAllStandardError());
        return;
    }
    // The value is everything after the first equals sign, so "A=b=c" gives "b=c" and an address
    // containing one survives.
    for (const QByteArray &line : script.readAllStandardOutput().split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        const QString name = text.section('=', 0, 0);
        const QString value = text.section('=', 1);
        if (name == "AUDIO_ENV_DIR")
            m_dir = value;
        else if (name == "PULSE_SERVER")
            m_pulse_server = value;
        else if (name == "XDG_RUNTIME_DIR")
            m_runtime_dir = value;
        else if (name == "AUDIO_ENV_PULSE_PID")
            m_pid = value.toLongLong();
    }
    // A process id that is not a number converts to 0 and is caught here. m_dir may still be set
    // in this case, and the destructor then stops what was started.
    if (m_dir.isEmpty() || m_pulse_server.isEmpty() || m_runtime_dir.isEmpty() || m_pid <= 0)
        m_error = QStringLiteral("audio-env.sh start printed no server");
}

PrivateAudioServer::~PrivateAudioServer()
{
    if (m_dir.isEmpty())
        return;
#ifdef Q_OS_UNIX
    signal(SIGCONT); // a stopped server could not take the request to end
#endif
    QProcess script;
    script.start(QStringLiteral("bash"), {QStringLiteral(AUDIO_ENV_SCRIPT), "stop", m_dir});
    script.waitForFinished(30000);
}

void PrivateAudioServer::signal(int sig) const
{
    // Only the Linux-only audio fault tests send signals.
#ifdef Q_OS_UNIX
    if (m_pid > 0)
        ::kill(pid_t(m_pid), sig);
#else
    Q_UNUSED(sig);
#endif
}

QByteArray PrivateAudioServer::pactl(const QStringList &args) const
{
    QProcess process;
    process.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    process.start(QStringLiteral("pactl"), args);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    // A null array signals failure to the caller, so a successful command that printed nothing
    // must return an empty array that is not null.
    QByteArray out = process.readAllStandardOutput();
    if (out.isNull())
        out = QByteArray("");
    return out;
}

QProcessEnvironment PrivateAudioServer::environment(QProcessEnvironment base) const
{
    // Replaces the runtime directory in the caller's copy, so programs started with it look in the
    // private server's directory.
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime_dir);
    return with_server(std::move(base), m_pulse_server);
}

int recording_streams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {"list", "short", "source-outputs"});
    if (!pactl.waitForFinished(5000))
        return -1;
    // The short listing prints one line per stream, so newlines are counted, whichever process
    // owns the stream.
    return int(pactl.readAllStandardOutput().count('\n'));
}

} // namespace dictation_audio
