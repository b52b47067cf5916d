/*
 * Wraps libFLAC so that a whole recording is encoded into a QByteArray and no file is touched.
 * encode_flac() configures a MemoryFlacEncoder, feed_samples() pushes the PCM through it in
 * pieces, and libFLAC hands back compressed data through the callbacks, which act on one growing
 * array and one write position. The result is complete only after finish(), so the array is moved
 * out last, and a failure at any stage yields an Encoding failure instead of partial data.
 */
#include "flac_encoding.h"

#include <FLAC++/encoder.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// An encoder writing into a byte array. Seeking lets libFLAC go back and fill
// in the stream header (sample count, checksum) when it finishes.
class MemoryFlacEncoder final : public FLAC::Encoder::Stream {
public:
    QByteArray bytes;

protected:
    FLAC__StreamEncoderWriteStatus write_callback(const FLAC__byte buffer[], size_t size, uint32_t,
                                                  uint32_t) override
    {
        const auto *data = reinterpret_cast<const char *>(buffer);
        const qsizetype n = qsizetype(size);
        // Splits a write into the part that replaces existing bytes and the part that extends the
        // array. With 10 bytes stored and the position at 8, a 5-byte write overwrites 2 and
        // appends 3; at the end of the array the overlap is 0 and everything is appended.
        const qsizetype overlap = std::min(n, bytes.size() - m_position);
        if (overlap > 0)
            std::memcpy(bytes.data() + m_position, data, size_t(overlap));
        bytes.append(data + overlap, n - overlap);
        m_position += n;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    FLAC__StreamEncoderSeekStatus seek_callback(FLAC__uint64 offset) override
    {
        // Keeps the position within 0 to size. Beyond the end the overlap in write_callback()
        // would turn negative and the append would read before the buffer.
        if (offset > FLAC__uint64(bytes.size()))
            return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        m_position = qsizetype(offset);
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    FLAC__StreamEncoderTellStatus tell_callback(FLAC__uint64 *offset) override
    {
        *offset = FLAC__uint64(m_position);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

private:
    qsizetype m_position = 0;
};

// libFLAC takes its samples widened to 32 bits; feeding pieces keeps the
// copy small for long utterances.
constexpr qsizetype kSamplesPerPiece = 4096;

bool feed_samples(MemoryFlacEncoder &encoder, const QByteArray &pcm)
{
    // Two bytes make one sample, so an odd last byte is dropped: 7 bytes give 3 samples. Empty
    // input skips the loop and counts as success.
    const qsizetype total = pcm.size() / 2;
    std::vector<FLAC__int32> wide(size_t(std::min(total, kSamplesPerPiece)));
    for (qsizetype at = 0; at < total; at += kSamplesPerPiece) {
        // The last piece may be short: 10000 samples go in as 4096, 4096 and 1808.
        const qsizetype n = std::min(kSamplesPerPiece, total - at);
        for (qsizetype i = 0; i < n; ++i) {
            int16_t sample = 0;
            // Copied rather than cast, since a byte array promises no alignment for int16_t. The
            // assignment below then keeps the sign while widening.
            std::memcpy(&sample, pcm.constData() + (at + i) * 2, 2);
            wide[size_t(i)] = sample;
        }
        if (!encoder.process_interleaved(wide.data(), uint32_t(n)))
            return false;
    }
    return true;
}

} // namespace

RecognitionResult<QByteArray> encode_flac(const QByteArray &pcm, int sample_rate)
{
    // The setters must run before init(), because libFLAC refuses to change them once the encoder
    // is initialised.
    MemoryFlacEncoder encoder;
    encoder.set_channels(1);
    encoder.set_bits_per_sample(16);
    encoder.set_sample_rate(uint32_t(sample_rate));
    encoder.set_compression_level(5);
    encoder.set_total_samples_estimate(FLAC__uint64(pcm.size() / 2));
    if (encoder.init() != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return Failure(RecognitionFailure::Encoding,
                       QStringLiteral("impossibile preparare la codifica FLAC dell'audio."));
    if (!feed_samples(encoder, pcm)) {
        // Read before finish(), which resets the encoder's state and would lose the reason for the
        // failure.
        const QString state = QString::fromLatin1(encoder.get_state().as_cstring());
        encoder.finish();
        return Failure(RecognitionFailure::Encoding,
                       QStringLiteral("codifica FLAC dell'audio non riuscita (%1).").arg(state));
    }
    // Flushes the last incomplete block and goes back to the header through seek_callback(), so
    // its failure means the bytes cannot be used.
    if (!encoder.finish())
        return Failure(RecognitionFailure::Encoding,
                       QStringLiteral("codifica FLAC dell'audio non riuscita alla chiusura."));
    return std::move(encoder.bytes);
}
