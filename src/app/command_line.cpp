/*
 * Turns the argument list into an outcome: texts to print with an exit status, a translation
 * request for the terminal, or the files to open. A first pass sorts the arguments into flags,
 * values and positional words without judging how they fit together. A second step picks one
 * outcome in a fixed order: help, then a mistake, version, terminal work, and last plain files.
 * Nothing is printed, read or translated here; the caller acts on the outcome. The only outside
 * state used is the application's own argument list, when the files are asked for.
 */
#include "command_line.h"

#include "platform/console.h"
#include "platform/settings.h"
#include "translation/language_catalog.h"
#include "translation/translation_client.h"

#include <QCoreApplication>
#include <QMap>

namespace {

// The help text promises this number for a wrong command line, so the two must change together.
constexpr int kUsageError = 2;

QString help_text(const QString &program)
{
    // Both arguments go into one arg() call, which fills the places in a single pass: a "%1"
    // inside the second text would not be replaced in its turn.
    return QStringLiteral(
               "Uso: %1 [opzioni] [file]\n"
               "     %1 --to LINGUA [--from LINGUA] [--file FILE | --image FILE | TESTO...]\n"
               "     %1 --list-languages\n"
               "Traduce testi tra 103 lingue, li detta al microfono e legge ad alta voce la "
               "traduzione.\n"
               "Un file di testo UTF-8 indicato sulla riga di comando viene caricato nel campo "
               "di testo; di un'immagine (PNG, JPEG, BMP, GIF, TIFF o WebP) vi viene letto il\n"
               "testo.\n"
               "Con --to traduce dal terminale, senza finestra: il testo viene dagli argomenti,\n"
               "da --file o dallo standard input; la traduzione va sullo standard output, gli\n"
               "errori sullo standard error.\n"
               "\n"
               "Opzioni:\n"
               "  -h, --help            Mostra questo aiuto ed esce.\n"
               "  -v, --version         Mostra la versione ed esce.\n"
               "  -t, --to LINGUA       Traduce nella LINGUA e scrive la traduzione.\n"
               "  -s, --from LINGUA     La lingua del testo (se manca: italiano); con \"auto\" "
               "la\n"
               "                        riconosce il servizio, che la scrive sullo standard "
               "error.\n"
               "      --file FILE       Traduce il file di testo UTF-8 FILE.\n"
               "      --image FILE      Traduce il testo dell'immagine FILE, letto sul computer\n"
               "                        nella lingua di --from.\n"
               "      --list-languages  Elenca le lingue, codice e nome, una per riga.\n"
               "\n"
               "Una LINGUA è un codice (en, zh-cn) o un nome italiano (inglese), in maiuscole o\n"
               "minuscole. Stato di uscita: 0 tradotto, 1 traduzione non riuscita, 2 riga di\n"
               "comando errata, 130 interrotto (Ctrl+C).\n"
               "\n"
               "Sono accettate anche le opzioni standard di Qt (per esempio -platform, -style).\n"
               "Le chiavi dei servizi vengono dalle variabili d'ambiente "
               "TRADUTTORE_TRANSLATE_KEY,\n"
               "TRADUTTORE_TRANSLATE_URL, TRADUTTORE_TRANSLATE_CLIENT, TRADUTTORE_SPEECH_KEY,\n"
               "TRADUTTORE_SPEECH_URL, TRADUTTORE_TRANSLATE_ENGINE (google o libretranslate),\n"
               "TRADUTTORE_LIBRETRANSLATE_URL e TRADUTTORE_LIBRETRANSLATE_KEY, oppure dal file\n"
               "%2; l'ambiente prevale sul file.\n")
        .arg(program, config_file_help());
}

CommandLineOutcome usage_error(const QString &program, const QString &problem)
{
    // Only the status and the error text are set; the terminal request and the files keep their
    // initial values.
    CommandLineOutcome outcome;
    outcome.exit_status = kUsageError;
    outcome.standard_error =
        QStringLiteral("%1: %2\nUsa \"%1 --help\" per l'elenco delle opzioni.\n")
            .arg(program, problem);
    return outcome;
}

// The toolkit's options as QGuiApplication, QApplication and the X11 platform
// take them out of the arguments, each with one or two leading dashes.
bool is_toolkit_option_with_value(QStringView name)
{
    // The names stand without dashes, as the walk passes them. An option missing from this table
    // would be reported as unknown instead of having its value skipped.
    static constexpr const char16_t *kNames[] = {
        u"platform",
        u"platformpluginpath",
        u"platformtheme",
        u"plugin",
        u"qwindowgeometry",
        u"qwindowtitle",
        u"qwindowicon",
        u"geometry",
        u"title",
        u"icon",
        u"session",
        u"style",
        u"stylesheet",
        u"display",
        u"name",
        u"visual",
    };
    for (const char16_t *known : kNames) {
        if (name == QStringView(known))
            return true;
    }
    return false;
}

bool is_toolkit_flag(QStringView name)
{
    // These stand alone: the argument after one of them is read on its own, so in "-reverse a.txt"
    // the file is still positional.
    static constexpr const char16_t *kNames[] = {
        u"reverse", u"testability", u"widgetcount", u"sync",
        u"nograb",  u"dograb",      u"qdevel",      u"qdebug",
    };
    for (const char16_t *known : kNames) {
        if (name == QStringView(known))
            return true;
    }
    return false;
}

// Options whose value follows "=" in the same argument.
bool is_toolkit_option_with_joined_value(QStringView name)
{
    // "style" and "stylesheet" are also in the table of options with a separate value, since both
    // "-style=fusion" and "-style fusion" are accepted.
    return name == u"style" || name == u"stylesheet" || name == u"qmljsdebugger";
}

// The program's options that take a value, as "--to LINGUA" or "--to=LINGUA".
enum class ValueOption { To, From, File, Image };

// The dashes are gone by now, so "-to" and "--t" are taken just like "--to" and "-t".
std::optional<ValueOption> value_option(QStringView name)
{
    if (name == u"t" || name == u"to")
        return ValueOption::To;
    if (name == u"s" || name == u"from")
        return ValueOption::From;
    if (name == u"file")
        return ValueOption::File;
    if (name == u"image")
        return ValueOption::Image;
    return std::nullopt;
}

// What one pass over the arguments found, before any rule about which of them go together is
// applied.
struct Walk {
    bool help = false;
    bool version = false;
    bool list_languages = false;
    QMap<ValueOption, QString> values; // the last one given of each
    QString problem;                   // the first one met
    QStringList positional;

    // A lone --from, --file or --image counts too, so that the missing --to is reported instead of
    // the option being ignored.
    bool terminal() const { return list_languages || !values.isEmpty(); }
};

// Sorts the arguments, starting after the program's name at index 0. A mistake is noted but does
// not stop the walk, so a --help further on is still seen.
Walk walk(const QStringList &arguments)
{
    Walk seen;
    const auto note = [&seen](const QString &problem) {
        if (seen.problem.isEmpty())
            seen.problem = problem;
    };
    bool options_ended = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A lone "-" is a positional word, and so is everything after the first "--": in "-- -x"
        // the "-x" is text, not an option.
        if (options_ended || !argument.startsWith(u'-') || argument == u"-") {
            seen.positional << argument;
            continue;
        }
        if (argument == u"--") {
            options_ended = true;
            continue;
        }
        // These views point into the argument held by the list, which stays in place even when the
        // index moves on to a value.
        const QStringView option = QStringView(argument).mid(argument.startsWith(u"--") ? 2 : 1);
        const qsizetype equals = option.indexOf(u'=');
        const QStringView name = equals < 0 ? option : option.left(equals);
        // The option as typed, dashes included but without its value, for messages. For
        // "--foo=bar" the sizes are 9, 7 and 3, so the first 9 - 7 + 3 = 5 characters remain:
        // "--foo".
        const QString typed = argument.left(argument.size() - option.size() + name.size());
        if (const std::optional<ValueOption> valued = value_option(name)) {
            // A joined value may be empty, as in "--to=", and still counts as given. Otherwise the
            // next argument is taken whatever it looks like, even with a leading dash, and is not
            // walked again.
            if (equals >= 0)
                seen.values.insert(*valued, option.mid(equals + 1).toString());
            else if (i + 1 < arguments.size())
                seen.values.insert(*valued, arguments[++i]);
            else
                note(QStringLiteral("l'opzione \"%1\" richiede un valore").arg(typed));
            continue;
        }
        // Past this point no name has a value joined to it. The program's own flags take none, so
        // "--help=1" is an unknown option and not a request for help.
        if (equals >= 0) {
            if (!is_toolkit_option_with_joined_value(name))
                note(QStringLiteral("opzione sconosciuta \"%1\"").arg(typed));
            continue;
        }
        if (name == u"h" || name == u"help") {
            seen.help = true;
        } else if (name == u"v" || name == u"version") {
            seen.version = true;
        } else if (name == u"list-languages") {
            seen.list_languages = true;
        } else if (is_toolkit_flag(name)) {
        } else if (is_toolkit_option_with_value(name)) {
            // The value is skipped, not kept: without the step, "offscreen" in "-platform
            // offscreen" would be taken for a file.
            if (++i >= arguments.size())
                note(QStringLiteral("l'opzione \"%1\" richiede un valore").arg(typed));
        } else {
            note(QStringLiteral("opzione sconosciuta \"%1\"").arg(typed));
        }
    }
    return seen;
}

QString language_list()
{
    // The lines follow the order of the names list; the map serves only to find each code. A line
    // reads like "en", a tab, "inglese".
    const LanguageCodes codes = make_language_codes();
    QString list;
    for (const QString &name : make_language_names())
        list += codes.value(name) + u'\t' + name + u'\n';
    return list;
}

// A catalogue code, or a name of the catalogue, in any case.
std::optional<QString> language_code(const QString &typed)
{
    // Codes are tried before names. What comes back is the lower-case form, so " ZH-CN " gives
    // "zh-cn".
    const QString wanted = typed.trimmed().toLower();
    if (!language_name_for_code(wanted).isNull())
        return wanted;
    const LanguageCodes codes = make_language_codes();
    // The map goes from name to code, and its keys are lowered one by one because a direct lookup
    // would depend on their case.
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
        if (it.key().toLower() == wanted)
            return it.value();
    }
    return std::nullopt;
}

// Checks the request piece by piece and returns at the first thing wrong. The order of the checks
// decides which message a line with several mistakes gets.
CommandLineOutcome terminal_outcome(const QString &program, const Walk &seen)
{
    CommandLineOutcome outcome;
    // The list wins over a translation asked for on the same line, whose values are then not
    // checked.
    if (seen.list_languages) {
        outcome.exit_status = 0;
        outcome.standard_output = language_list();
        return outcome;
    }
    const auto unknown = [&program](const QString &typed) {
        return usage_error(program, QStringLiteral("lingua sconosciuta \"%1\" (l'elenco: \"%2 "
                                                   "--list-languages\")")
                                        .arg(typed, program));
    };
    if (!seen.values.contains(ValueOption::To))
        return usage_error(program,
                           QStringLiteral("manca la lingua di destinazione (--to LINGUA)"));
    TerminalRequest request;
    const QString to = seen.values.value(ValueOption::To);
    // Caught before the lookup, so that "auto" gets its own explanation instead of being called an
    // unknown language.
    if (to.trimmed().toLower() == QLatin1StringView(kDetectSourceLanguage))
        return usage_error(program,
                           QStringLiteral("\"auto\" vale solo per la lingua di origine (--from)"));
    const std::optional<QString> to_code = language_code(to);
    if (!to_code)
        return unknown(to);
    request.to = *to_code;
    // Italian stands unless --from is given, as the help text says.
    request.from = QStringLiteral("it");
    if (seen.values.contains(ValueOption::From)) {
        const QString from = seen.values.value(ValueOption::From);
        // The constant is stored rather than the typed word, so "AUTO" ends up in the one form
        // that the picture check below compares with.
        if (from.trimmed().toLower() == QLatin1StringView(kDetectSourceLanguage)) {
            request.from = QString::fromLatin1(kDetectSourceLanguage);
        } else {
            const std::optional<QString> from_code = language_code(from);
            if (!from_code)
                return unknown(from);
            request.from = *from_code;
        }
    }
    const bool from_file = seen.values.contains(ValueOption::File);
    const bool from_image = seen.values.contains(ValueOption::Image);
    if (from_file && from_image)
        return usage_error(program, QStringLiteral("il testo viene da --file o da --image, non da "
                                                   "entrambi"));
    if (from_file || from_image) {
        const QString option = from_file ? QStringLiteral("--file") : QStringLiteral("--image");
        // Words next to a file or picture would be dropped without notice, so the first of them is
        // reported instead.
        if (!seen.positional.isEmpty())
            return usage_error(program, QStringLiteral("argomento inatteso \"%1\" (il testo viene "
                                                       "da %2)")
                                            .arg(seen.positional.constFirst(), option));
        // The picture is read in the text's language, which must be known.
        if (from_image && request.from == QLatin1StringView(kDetectSourceLanguage))
            return usage_error(program, QStringLiteral("con --image serve la lingua del testo "
                                                       "(--from LINGUA), non \"auto\""));
        request.source = from_file ? TerminalRequest::Source::File : TerminalRequest::Source::Image;
        request.file = seen.values.value(from_file ? ValueOption::File : ValueOption::Image);
    } else if (!seen.positional.isEmpty()) {
        // The words stay a list as they were typed. With no words either, the request keeps the
        // source it was created with.
        request.source = TerminalRequest::Source::Words;
        request.words = seen.positional;
    }
    outcome.terminal = request;
    return outcome;
}

} // namespace

// The order of the steps is the rule of precedence: moving one changes what a mixed line does.
// Walking has no side effects, so the same arguments can be parsed again.
CommandLineOutcome parse_command_line(const QStringList &arguments)
{
    // A fixed name, not the first argument, so messages read the same however the program was
    // started.
    const QString program = QStringLiteral("traduttore");
    const Walk seen = walk(arguments);
    CommandLineOutcome outcome;
    // Help wins over anything else on the line, mistakes included.
    if (seen.help) {
        outcome.exit_status = 0;
        outcome.standard_output = help_text(program);
        return outcome;
    }
    // Mistakes come before the version, so "--version --foo" is an error, while "--version --to
    // en" prints the version because the values are not looked at there.
    if (!seen.problem.isEmpty())
        return usage_error(program, seen.problem);
    if (seen.version) {
        if (!seen.positional.isEmpty())
            return usage_error(
                program,
                QStringLiteral("argomento inatteso \"%1\"").arg(seen.positional.constFirst()));
        outcome.exit_status = 0;
        outcome.standard_output =
            QStringLiteral("%1 %2\n").arg(program, QStringLiteral(TRADUTTORE_VERSION));
        return outcome;
    }
    if (seen.terminal())
        return terminal_outcome(program, seen);
    // Reached only with no option of the program's own given: the words are then files, not text
    // to translate.
    outcome.files = seen.positional;
    return outcome;
}

// Needs the application object to exist already. Help, version, mistakes and terminal work leave
// the list empty, and their messages are dropped here, so whoever wants those must parse the line
// separately.
QStringList command_line_files()
{
    // The toolkit has taken out its options by now; on Windows these are the
    // wide-character arguments, which argv may not represent.
    return parse_command_line(QCoreApplication::arguments()).files;
}
