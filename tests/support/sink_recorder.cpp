/*
 * Runs parecord on the monitor of the sink "spk" and collects its raw samples in m_pcm as the
 * event loop delivers them. The measurements cut that buffer into 20 ms frames, take the level of
 * each and compare it with one loudness threshold. They are computed afresh at each call, so they
 * cover what has arrived since the last clear().
 */
#include "sink_recorder.h"

#include <QTest>
#include <algorithm>
#include <cmath>

namespace {

// espeak-ng's speech sits far above this; the null sink's silence is exact zeros.
constexpr double kLoudFrameRms = 200.0;

} // namespace

SinkRecorder::SinkRecorder()
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
        // An empty buffer marks the first data after the start or after clear(), so clearing is
        // also what restarts the clock.
        if (m_pcm.isEmpty())
            m_clock.start();
        m_pcm += m_process.readAllStandardOutput();
    });
}

SinkRecorder::~SinkRecorder()
{
    // Ended here because m_pcm is destroyed before m_process, whose output handler appends to it.
    m_process.kill();
    m_process.waitForFinished(2000);
}

bool SinkRecorder::start()
{
    m_process.start(QStringLiteral("parecord"),
                    {QStringLiteral("--raw"), QStringLiteral("--device=spk.monitor"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    if (!m_process.waitForStarted(5000))
        return false;
    return QTest::qWaitFor([this] { return !m_pcm.isEmpty(); }, 5000);
}

void SinkRecorder::clear()
{
    m_pcm.clear();
}

qint64 SinkRecorder::recorded_ms() const
{
    // Two bytes a sample: 32000 bytes are 16000 samples, or 1000 ms.
    return qint64(m_pcm.size() / 2) * 1000 / kRate;
}

QList<double> SinkRecorder::frame_levels() const
{
    const auto *samples = reinterpret_cast<const qint16 *>(m_pcm.constData());
    const qsizetype count = m_pcm.size() / 2;
    // 16000 * 20 / 1000 = 320 samples. The loop below drops an incomplete last frame, so up to 20
    // ms at the end go unmeasured.
    const qsizetype frame = kRate * kFrameMs / 1000;
    QList<double> levels;
    for (qsizetype start = 0; start + frame <= count; start += frame) {
        double sum = 0;
        for (qsizetype i = start; i < start + frame; ++i)
            sum += double(samples[i]) * samples[i];
        levels.append(std::sqrt(sum / double(frame)));
    }
    return levels;
}

qint64 SinkRecorder::first_loud_ms() const
{
    const qsizetype first = loud_range(frame_levels()).first;
    return first < 0 ? -1 : qint64(first) * kFrameMs;
}

std::pair<qsizetype, qsizetype> SinkRecorder::loud_range(const QList<double> &levels)
{
    // Both stay -1 when no frame is loud; callers test first for that.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        if (levels[i] > kLoudFrameRms) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return {first, last};
}

qint64 SinkRecorder::loud_span_ms() const
{
    const auto [first, last] = loud_range(frame_levels());
    // Both ends count: loud frames 3 to 5 span 3 * 20 = 60 ms, quiet frames between them included.
    return first < 0 ? 0 : qint64(last - first + 1) * kFrameMs;
}

qint64 SinkRecorder::loud_ms() const
{
    const QList<double> levels = frame_levels();
    return qint64(std::count_if(levels.cbegin(), levels.cend(),
                                [](double level) { return level > kLoudFrameRms; })) *
           kFrameMs;
}

double SinkRecorder::loud_rms() const
{
    double sum = 0;
    qsizetype loud = 0;
    for (const double level : frame_levels()) {
        if (level > kLoudFrameRms) {
            // Squares are averaged, not levels: frames at 300 and 400 give about 354, not 350.
            sum += level * level;
            ++loud;
        }
    }
    return loud == 0 ? 0 : std::sqrt(sum / double(loud));
}

qint64 SinkRecorder::quiet_tail_ms() const
{
    const QList<double> levels = frame_levels();
    // Counts back from the end to the last loud frame; a recording without one is quiet for its
    // whole length.
    qsizetype quiet = 0;
    for (qsizetype i = levels.size() - 1; i >= 0 && levels[i] <= kLoudFrameRms; --i)
        ++quiet;
    return qint64(quiet) * kFrameMs;
}
