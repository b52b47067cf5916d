/*
 * Maps catalogue language codes to Tesseract's names through one fixed table, which both the
 * lookup and the list of codes read, so a row added there reaches both. The Debian package name is
 * derived from a Tesseract name by rule, without consulting the table, so it does not tell whether
 * the language is known.
 */
#include "ocr_languages.h"

#include <iterator>

namespace {

struct LanguageRow {
    const char *code;      // the catalogue's
    const char *tesseract; // the name of its .traineddata
};

// The catalogue's languages that Tesseract reads. Left out, having no
// Tesseract data: chichewa (ny), hausa (ha), hawaiiano (haw), hmong (hmn),
// igbo (ig), malgascio (mg), samoano (sm), sesotho (st), shona (sn), somalo
// (so), xhosa (xh) and zulu (zu).
constexpr LanguageRow kLanguages[] = {
    {"it", "ita"}, {"en", "eng"}, {"fr", "fra"},  {"de", "deu"},        {"es", "spa"},
    {"hr", "hrv"}, {"cs", "ces"}, {"da", "dan"},  {"nl", "nld"},        {"eo", "epo"},
    {"af", "afr"}, {"sq", "sqi"}, {"am", "amh"},  {"ar", "ara"},        {"hy", "hye"},
    {"az", "aze"}, {"bn", "ben"}, {"be", "bel"},  {"my", "mya"},        {"bs", "bos"},
    {"bg", "bul"}, {"ca", "cat"}, {"ceb", "ceb"}, {"zh-cn", "chi_sim"}, {"zh-tw", "chi_tra"},
    {"ko", "kor"}, {"co", "cos"}, {"et", "est"},  {"tl", "fil"},        {"fi", "fin"},
    {"fy", "fry"}, {"gl", "glg"}, {"ka", "kat"},  {"el", "ell"},        {"gu", "guj"},
    {"ht", "hat"}, {"iw", "heb"}, {"hi", "hin"},  {"hu", "hun"},        {"is", "isl"},
    {"id", "ind"}, {"ga", "gle"}, {"ja", "jpn"},  {"jw", "jav"},        {"kn", "kan"},
    {"kk", "kaz"}, {"km", "khm"}, {"ku", "kmr"},  {"ky", "kir"},        {"lo", "lao"},
    {"la", "lat"}, {"lv", "lav"}, {"lt", "lit"},  {"lb", "ltz"},        {"mk", "mkd"},
    {"ms", "msa"}, {"ml", "mal"}, {"mt", "mlt"},  {"mi", "mri"},        {"mr", "mar"},
    {"mn", "mon"}, {"ne", "nep"}, {"no", "nor"},  {"ps", "pus"},        {"fa", "fas"},
    {"pl", "pol"}, {"pt", "por"}, {"pa", "pan"},  {"ro", "ron"},        {"ru", "rus"},
    {"gd", "gla"}, {"sr", "srp"}, {"sd", "snd"},  {"si", "sin"},        {"sk", "slk"},
    {"sl", "slv"}, {"su", "sun"}, {"sw", "swa"},  {"sv", "swe"},        {"tg", "tgk"},
    {"ta", "tam"}, {"te", "tel"}, {"th", "tha"},  {"tr", "tur"},        {"uk", "ukr"},
    {"ur", "urd"}, {"uz", "uzb"}, {"vi", "vie"},  {"cy", "cym"},        {"yi", "yid"},
    {"yo", "yor"},
};

} // namespace

// Scans the rows in order and compares exactly, case included: "iw" gives "heb", while "he" and
// "IT" match no row and give nullopt.
std::optional<QString> tesseract_language(const QString &catalogue_code)
{
    for (const LanguageRow &row : kLanguages) {
        if (catalogue_code == QLatin1StringView(row.code))
            return QString::fromLatin1(row.tesseract);
    }
    return std::nullopt;
}

// Built anew at each call, in an order that is not alphabetical: it starts with it, en, fr.
QStringList ocr_language_codes()
{
    QStringList codes;
    codes.reserve(qsizetype(std::size(kLanguages)));
    for (const LanguageRow &row : kLanguages)
        codes.append(QString::fromLatin1(row.code));
    return codes;
}

// Debian package names allow no underscore, so each one becomes a hyphen: "chi_tra" gives
// "tesseract-ocr-chi-tra". replace() edits in place, hence the copy of the caller's name.
QString tesseract_language_package(const QString &tesseract_name)
{
    return QStringLiteral("tesseract-ocr-") + QString(tesseract_name).replace(u'_', u'-');
}
