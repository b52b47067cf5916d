// Speech-to-Text answers of any status: a failure always says why and quotes
// the service's message (verbatim unless long); a transcript holds every result's text, in
// order.
#include "property.h"
#include "quoted_words.h"
#include "speech/google_speech_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The first alternative's transcript of every result, as the service sent it.
QStringList result_transcripts(const QJsonObject &answer)
{
    // Works out the expected texts straight from the JSON, apart from the parser under test.
    QStringList transcripts;
    for (const QJsonValue &result : answer.value(u"results").toArray()) {
        // Each step of the chain bears a wrong type or a missing member: at(0) of an empty array
        // is undefined, so a result without alternatives is passed over.
        const QJsonValue transcript = result.toObject()
                                          .value(u"alternatives")
                                          .toArray()
                                          .at(0)
                                          .toObject()
                                          .value(u"transcript");
        // Blank transcripts are left out and the others trimmed, so the check does not depend on
        // the spaces around each piece.
        if (transcript.isString() && !transcript.toString().trimmed().isEmpty())
            transcripts << transcript.toString().trimmed();
    }
    return transcripts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = input_bytes(data, size);
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue message = doc.object().value(u"error").toObject().value(u"message");
    const bool has_message = message.isString() && !message.toString().isEmpty();

    // 200 is among the statuses because a body holding an error message must count as a failure
    // even there.
    for (const int status : {200, 400, 403, 429, 500, 503}) {
        const Transcription outcome = parse_recognize_answer(status, body);
        if (!outcome.ok()) {
            const Failure<RecognitionKind> &failure = outcome.failure();
            require(!failure.message.isEmpty(), "a failure says why");
            if (has_message) {
                require(is_request_failure(failure.kind), "an error answer is a failed request");
                // Only contained, not at the end: the failure may put words of its own on both
                // sides of the quote.
                require(failure.message.contains(checked_quote(message.toString())),
                        "the service's message appears quoted in the failure",
                        shown(message.toString()) + QStringLiteral(" in ") +
                            shown(failure.message));
            }
            continue;
        }
        require(status == 200, "only a 200 answer gives a transcript", QString::number(status));
        require(!has_message, "an error answer gives no transcript");
        // Each result's text, in order.
        qsizetype from = 0;
        // Only the order and presence of the pieces are checked; what the parser puts between them
        // is left free.
        for (const QString &transcript : result_transcripts(doc.object())) {
            const qsizetype at = outcome.value().indexOf(transcript, from);
            require(at >= 0, "every result's transcript is in the text, in order",
                    shown(transcript) + QStringLiteral(" in ") + shown(outcome.value()));
            // The search goes on after the match, so equal transcripts need a place each: for "no"
            // and "no" in "no no" the first is found at 0, the next is sought from 2 and found at
            // 3.
            from = at + transcript.size();
        }
    }
    return 0;
}
