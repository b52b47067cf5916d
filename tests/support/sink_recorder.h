#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>

// Records the headless speaker's monitor (the null sink "spk" of
// scripts/audio-env.sh) as 16 kHz mono samples, and measures what came out.
class SinkRecorder : public QObject {
    Q_OBJECT

public:
    static constexpr int kRate = 16000;
    static constexpr int kFrameMs = 20;

    SinkRecorder();
    ~SinkRecorder() override;

    // Starts recording; true once the first samples arrived.
    bool start();
    void clear();

    qint64 recorded_ms() const;
    // Milliseconds of loud frames, first to last; 0 for silence.
    qint64 loud_span_ms() const;
    // Milliseconds of loud frames only: gaps of a starved player do not count.
    qint64 loud_ms() const;
    // Root mean square, in sample units, of the loud frames: how loud the sound
    // was, gaps of a starved player left out.
    double loud_rms() const;
    // Milliseconds since the start of the recording of the first loud frame, or -1.
    qint64 first_loud_ms() const;
    // Milliseconds of silence at the end of the recording.
    qint64 quiet_tail_ms() const;
    // Wall-clock time when the first sample arrived after the last clear().
    const QElapsedTimer &clock() const { return m_clock; }

private:
    QList<double> frame_levels() const;
    static std::pair<qsizetype, qsizetype> loud_range(const QList<double> &levels);

    QProcess m_process;
    QByteArray m_pcm;
    QElapsedTimer m_clock;
};
