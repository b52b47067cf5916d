/*
 * Holds what is specific to the recognition service: its settings, its language tags, the request
 * body and the reading of its answers. SpeechSettings supplies the address and key,
 * build_recognize_body wraps encoded audio in JSON, and parse_recognize_answer turns a status and
 * body into a transcript or a failure with a message in Italian. Nothing here sends anything, and
 * the only state is constant data, so a request and its answer can be handled without a
 * connection.
 */
#include "google_speech_protocol.h"

#include "platform/google_api_error.h"
#include "platform/service_words.h"
#include "platform/settings.h"
#include "speech_settings.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Catalogue codes are Google Translate's; the recognizer wants full tags, as
// its published list of languages writes them (legacy "iw" for Hebrew, "no"
// for Norwegian, Mandarin for Chinese, Filipino for Tagalog, Punjabi in
// Gurmukhi). Where a language is spoken in several countries the tag names
// the one with most speakers. Languages without a model are left out.
const QHash<QString, QString> &language_tags()
{
    // Built once, at the first call. Keys match exactly, case included: "zh-cn" is found, "zh-CN"
    // is not.
    static const QHash<QString, QString> tags = {
        {"af", "af-ZA"},          {"am", "am-ET"}, {"ar", "ar-EG"}, {"az", "az-AZ"},
        {"bg", "bg-BG"},          {"bn", "bn-BD"}, {"bs", "bs-BA"}, {"ca", "ca-ES"},
        {"cs", "cs-CZ"},          {"da", "da-DK"}, {"de", "de-DE"}, {"el", "el-GR"},
        {"en", "en-US"},          {"es", "es-ES"}, {"et", "et-EE"}, {"fa", "fa-IR"},
        {"fi", "fi-FI"},          {"fr", "fr-FR"}, {"gl", "gl-ES"}, {"gu", "gu-IN"},
        {"hi", "hi-IN"},          {"hr", "hr-HR"}, {"hu", "hu-HU"}, {"hy", "hy-AM"},
        {"id", "id-ID"},          {"is", "is-IS"}, {"it", "it-IT"}, {"iw", "iw-IL"},
        {"ja", "ja-JP"},          {"jw", "jv-ID"}, {"ka", "ka-GE"}, {"kk", "kk-KZ"},
        {"km", "km-KH"},          {"kn", "kn-IN"}, {"ko", "ko-KR"}, {"lo", "lo-LA"},
        {"lt", "lt-LT"},          {"lv", "lv-LV"}, {"mk", "mk-MK"}, {"ml", "ml-IN"},
        {"mn", "mn-MN"},          {"mr", "mr-IN"}, {"ms", "ms-MY"}, {"my", "my-MM"},
        {"ne", "ne-NP"},          {"nl", "nl-NL"}, {"no", "no-NO"}, {"pa", "pa-Guru-IN"},
        {"pl", "pl-PL"},          {"pt", "pt-BR"}, {"ro", "ro-RO"}, {"ru", "ru-RU"},
        {"si", "si-LK"},          {"sk", "sk-SK"}, {"sl", "sl-SI"}, {"sq", "sq-AL"},
        {"sr", "sr-RS"},          {"st", "st-ZA"}, {"su", "su-ID"}, {"sv", "sv-SE"},
        {"sw", "sw-TZ"},          {"ta", "ta-IN"}, {"te", "te-IN"}, {"th", "th-TH"},
        {"tl", "fil-PH"},         {"tr", "tr-TR"}, {"uk", "uk-UA"}, {"ur", "ur-PK"},
        {"uz", "uz-UZ"},          {"vi", "vi-VN"}, {"xh", "xh-ZA"}, {"zh-cn", "cmn-Hans-CN"},
        {"zh-tw", "cmn-Hant-TW"}, {"zu", "zu-ZA"},
    };
    return tags;
}

const QString kUnreadableAnswer = QStringLiteral("il servizio ha dato una risposta non valida.");

Failure<RecognitionFailure> refused(const QString &reason)
{
    return Failure(RecognitionFailure::Refused, reason);
}

Failure<RecognitionFailure> unreadable()
{
    return Failure(RecognitionFailure::Parse, kUnreadableAnswer);
}

// The message of Google's error JSON, or a null string.
QString service_error_message(const QJsonObject &answer)
{
    // A missing or mistyped member yields an undefined value or an empty object, so the chain can
    // run on any answer, successful ones included.
    const QJsonValue message = answer.value(u"error").toObject().value(u"message");
    return message.isString() ? message.toString() : QString();
}

// Text a and b joined by exactly one space, whatever blanks met at the join.
QString join_with_space(const QString &a, const QString &b)
{
    // Blanks are trimmed only on the two sides that meet: "ciao " and " mondo" give "ciao mondo",
    // while blanks at the outer ends stay.
    qsizetype end = a.size();
    while (end > 0 && a.at(end - 1).isSpace())
        --end;
    qsizetype start = 0;
    while (start < b.size() && b.at(start).isSpace())
        ++start;
    return a.left(end) + QLatin1Char(' ') + b.mid(start);
}

// Speech with pauses comes back as several results, in order: the transcript
// is the first alternative of each.
Transcription read_results(const QJsonObject &answer)
{
    // Tells silence from an empty transcript: it becomes true once a result has an alternative,
    // even one without text. Such an answer succeeds with an empty string, while no alternatives
    // at all means that nothing was understood.
    bool heard = false;
    QString text;
    for (const QJsonValue &result : answer.value(u"results").toArray()) {
        const QJsonArray alternatives = result.toObject().value(u"alternatives").toArray();
        if (alternatives.isEmpty())
            continue;
        heard = true;
        // Proto3 JSON leaves out empty strings: no transcript field is an empty one.
        const QJsonValue transcript = alternatives.at(0).toObject().value(u"transcript");
        // A missing field is accepted, but one of another type, such as a number, makes the whole
        // answer unreadable, including the pieces already joined.
        if (!transcript.isUndefined() && !transcript.isString())
            return unreadable();
        const QString piece = transcript.toString();
        if (piece.isEmpty())
            continue;
        text = text.isEmpty() ? piece : join_with_space(text, piece);
    }
    if (!heard)
        return Failure(RecognitionFailure::Unintelligible,
                       QStringLiteral("Impossibile capire l'audio"));
    return text;
}

} // namespace

SpeechSettings SpeechSettings::from_environment()
{
    declare_speech_settings();
    SpeechSettings settings;
    // Blanks or a line end around the key would make it fail the check in problem(), so they are
    // removed here.
    settings.key = service_setting(kSpeechKeySetting).trimmed();
    const QByteArray url = service_setting(kSpeechUrlSetting);
    // An empty setting selects the default address. Strict mode does not repair a malformed
    // address but leaves the QUrl invalid, which problem() then reports.
    settings.url = QUrl(QString::fromUtf8(url.isEmpty() ? QByteArray(kSpeechRecognizeUrl) : url),
                        QUrl::StrictMode);
    return settings;
}

// Checks in a fixed order, missing key, malformed key, then address, and returns the first
// problem, so a user with several sees them one at a time.
std::optional<Failure<RecognitionFailure>> SpeechSettings::problem() const
{
    if (key.isEmpty())
        return Failure(
            RecognitionFailure::Key,
            QStringLiteral("manca la chiave del servizio di riconoscimento vocale: imposta "
                           "TRADUTTORE_SPEECH_KEY con una chiave API di Google Cloud "
                           "Speech-to-Text, come variabile d'ambiente o nel file "
                           "~/.config/traduttore/traduttore.conf."));
    if (!is_valid_key(key))
        return Failure(RecognitionFailure::Key,
                       QStringLiteral("la chiave impostata in TRADUTTORE_SPEECH_KEY non è valida: "
                                      "una chiave contiene solo lettere, cifre, \"_\" e \"-\"."));
    // An address without a scheme, such as "example/v1", parses as a valid but relative URL, hence
    // the second test.
    if (!url.isValid() || url.isRelative())
        return Failure(RecognitionFailure::Setting,
                       QStringLiteral("l'indirizzo in TRADUTTORE_SPEECH_URL non è valido."));
    return std::nullopt;
}

QString speech_language_tag(const QString &catalogue_code)
{
    return language_tags().value(catalogue_code, catalogue_code);
}

// False for codes that speech_language_tag would pass on unchanged, so this is the call to make
// before offering a language.
bool speech_language_supported(const QString &catalogue_code)
{
    return language_tags().contains(catalogue_code);
}

QByteArray build_recognize_body(const QByteArray &flac, int sample_rate,
                                const QString &language_tag)
{
    // Punctuation where the language has a model for it; ignored elsewhere.
    const QJsonObject config{{"encoding", "FLAC"},
                             {"sampleRateHertz", sample_rate},
                             {"languageCode", language_tag},
                             {"enableAutomaticPunctuation", true}};
    // JSON cannot carry raw bytes, so the audio travels as base64, which is plain ASCII and a
    // third larger: 3 bytes become 4 characters.
    const QJsonObject audio{{"content", QString::fromLatin1(flac.toBase64())}};
    return QJsonDocument(QJsonObject{{"config", config}, {"audio", audio}})
        .toJson(QJsonDocument::Compact);
}

// The status is examined before the body is required to be JSON, because an error may come from a
// proxy with an HTML page. A 503 of that kind, when there is no advice about the key, ends as a
// refusal that names the code 503.
Transcription parse_recognize_answer(int status, const QByteArray &body)
{
    QJsonParseError parse_error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
    // Valid JSON that is not an object, such as an array, counts as unreadable too, since error
    // and results are looked up by name.
    const bool is_json = parse_error.error == QJsonParseError::NoError && doc.isObject();
    const QString message = is_json ? service_error_message(doc.object()) : QString();
    if (status != 200) {
        // Problems with the key come first, because advice on what to change helps more than the
        // service's own words. Null advice means that the error is of another kind; an exhausted
        // quota is kept apart from a refused key.
        const GoogleApiError api_error = read_google_api_error(status, body);
        const QString advice =
            google_key_advice(api_error, status, QStringLiteral("TRADUTTORE_SPEECH_KEY"),
                              QStringLiteral("Cloud Speech-to-Text API"));
        if (!advice.isNull())
            return Failure(api_error.problem == GoogleKeyProblem::Quota
                               ? RecognitionFailure::Quota
                               : RecognitionFailure::KeyRefused,
                           advice);
        if (!message.isEmpty())
            // One arg() call: a message holding "%1" stays as the service wrote it.
            return refused(QStringLiteral("%1 (codice HTTP %2)")
                               .arg(quoted_service_words(message), QString::number(status)));
        return refused(
            QStringLiteral("il servizio ha risposto con il codice HTTP %1.").arg(status));
    }
    if (!is_json)
        return unreadable();
    // An error object is honoured even under status 200; otherwise it would pass for an answer
    // without results and be reported as audio not understood.
    if (!message.isEmpty())
        return refused(quoted_service_words(message));
    return read_results(doc.object());
}
