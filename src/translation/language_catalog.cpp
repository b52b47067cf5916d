#include "language_catalog.h"

namespace {

struct Entry {
    const char *name;
    const char *code;
};

// Order matters: the chooser shows it as is. Codes are the services' legacy
// forms ("iw", "jw", "zh-cn"); clients map them where a service wants others.
constexpr Entry kEntries[] = {
    {"italiano", "it"},
    {"inglese", "en"},
    {"francese", "fr"},
    {"tedesco", "de"},
    {"spagnolo", "es"},
    {"croato", "hr"},
    {"ceco", "cs"},
    {"danese", "da"},
    {"olandese", "nl"},
    {"esperanto", "eo"},
    {"afrikaans", "af"},
    {"albanese", "sq"},
    {"amarico", "am"},
    {"arabo", "ar"},
    {"armeno", "hy"},
    {"azero", "az"},
    {"bengali", "bn"},
    {"bielorusso", "be"},
    {"birmano", "my"},
    {"bosniaco", "bs"},
    {"bulgaro", "bg"},
    {"catalano", "ca"},
    {"cebuano", "ceb"},
    {"chichewa", "ny"},
    {"cinese (semplificato)", "zh-cn"},
    {"cinese (tradizionale)", "zh-tw"},
    {"coreano", "ko"},
    {"corso", "co"},
    {"estone", "et"},
    {"filippino", "tl"},
    {"finlandese", "fi"},
    {"frisone", "fy"},
    {"galiziano", "gl"},
    {"georgiano", "ka"},
    {"greco", "el"},
    {"gujarati", "gu"},
    {"haitiano", "ht"},
    {"hausa", "ha"},
    {"hawaiiano", "haw"},
    {"ebraico", "iw"},
    {"hindi", "hi"},
    {"hmong", "hmn"},
    {"ungherese", "hu"},
    {"islandese", "is"},
    {"igbo", "ig"},
    {"indonesiano", "id"},
    {"irlandese", "ga"},
    {"giapponese", "ja"},
    {"giavanese", "jw"},
    {"kanada", "kn"},
    {"kazako", "kk"},
    {"khmer", "km"},
    {"kurdish (kurmanji)", "ku"},
    {"kirghiso", "ky"},
    {"lao", "lo"},
    {"latino", "la"},
    {"lettone", "lv"},
    {"lituano", "lt"},
    {"lussemburghese", "lb"},
    {"macedone", "mk"},
    {"malgascio", "mg"},
    {"malese", "ms"},
    {"malayalam", "ml"},
    {"maltese", "mt"},
    {"maori", "mi"},
    {"marathi", "mr"},
    {"mongolo", "mn"},
    {"nepalese", "ne"},
    {"norvegese", "no"},
    {"pashto", "ps"},
    {"persiano", "fa"},
    {"polacco", "pl"},
    {"portoghese", "pt"},
    {"punjabi", "pa"},
    {"rumeno", "ro"},
    {"russo", "ru"},
    {"samoano", "sm"},
    {"gaelico scozzese", "gd"},
    {"serbo", "sr"},
    {"sesotho", "st"},
    {"shona", "sn"},
    {"sindhi", "sd"},
    {"singalese", "si"},
    {"slovacco", "sk"},
    {"sloveno", "sl"},
    {"somalo", "so"},
    {"sudanese", "su"},
    {"swahili", "sw"},
    {"svedese", "sv"},
    {"tagiko", "tg"},
    {"tamil", "ta"},
    {"telugu", "te"},
    {"tailandese", "th"},
    {"turco", "tr"},
    {"ucraino", "uk"},
    {"urdu", "ur"},
    {"uzbeco", "uz"},
    {"vietnamita", "vi"},
    {"gallese", "cy"},
    {"xhosa", "xh"},
    {"yiddish", "yi"},
    {"yoruba", "yo"},
    {"zulu", "zu"},
};

} // namespace

LanguageCodes make_language_codes()
{
    LanguageCodes codes;
    for (const Entry &e : kEntries)
        codes.insert(QString::fromUtf8(e.name), QString::fromLatin1(e.code));
    return codes;
}

QStringList make_language_names()
{
    QStringList names;
    for (const Entry &e : kEntries)
        names.append(QString::fromUtf8(e.name));
    return names;
}

std::optional<QString> lookup_language_code(const LanguageCodes &codes, const QString &name)
{
    const auto it = codes.constFind(name);
    if (it == codes.constEnd())
        return std::nullopt;
    return *it;
}

QString language_name_for_code(const QString &code)
{
    for (const Entry &e : kEntries) {
        if (code == QLatin1StringView(e.code))
            return QString::fromUtf8(e.name);
    }
    return {};
}

QString catalogue_code_for(const QString &service_code)
{
    const QString code = service_code.trimmed().toLower();
    if (!language_name_for_code(code).isNull())
        return code;
    // The services' own spellings of languages the catalogue writes otherwise.
    static const QHash<QString, QString> aliases = {
        {"he", "iw"},         {"jv", "jw"}, {"zh", "zh-cn"}, {"zh-hans", "zh-cn"}, {"zt", "zh-tw"},
        {"zh-hant", "zh-tw"}, {"nb", "no"}, {"fil", "tl"},   {"pt-br", "pt"},      {"pt-pt", "pt"},
    };
    return aliases.value(code);
}
