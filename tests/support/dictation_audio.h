#pragma once

#include <QByteArray>
#include <QString>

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

// Writes PCM as a WAV file.
bool write_wav(const QString &path, const QByteArray &pcm);

} // namespace dictation_audio
