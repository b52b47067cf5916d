// The configuration file's lines. Lines made from the input are mixed with
// well-formed lines of known names; every well-formed line counts (the last
// one of a name wins), every other line that is not blank or a comment is
// reported by its number, and a problem is always one of the reader's own
// sentences: no line's content ever appears in one.
#include "platform/settings.h"
#include "property.h"

#include <QHash>
#include <QRegularExpression>

namespace {

const QString kPath = QStringLiteral("/tmp/prova/traduttore.conf");

const QStringList &known()
{
    static const QStringList names{"TRADUTTORE_ALFA_KEY", "TRADUTTORE_BETA_URL",
                                   "TRADUTTORE_GAMMA"};
    return names;
}

bool ignorable(QByteArrayView line)
{
    const QByteArrayView trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#') ||
           trimmed == "[General]";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = input_bytes(data, size);
    // A first line of its own, so no input line starts the file (where a
    // byte-order mark is dropped).
    QByteArray content = "; prova\n";
    QHash<QString, QByteArray> expected;
    QList<int> raw_lines; // numbers of the lines taken from the input, not ignorable
    int number = 1;
    // Each input line comes as it is; after each, one well-formed line whose
    // shape the line's first byte picks.
    for (const QByteArray &raw : input.split('\n')) {
        ++number;
        // A raw line never names a known setting: it could then be a good line.
        const QByteArray line = raw.contains("TRADUTTORE") ? QByteArray("x") : raw;
        if (!ignorable(line))
            raw_lines.append(number);
        content += line + '\n';

        const uchar pick = raw.isEmpty() ? 0 : uchar(raw.at(0));
        const QString name = known().at(pick % known().size());
        QByteArray value =
            QByteArray::number(number * 7 + pick) + "-v_al:ue/" + QByteArray(pick % 4, 'z');
        QByteArray good = name.toLatin1() + ((pick & 8) ? " = " : "=");
        good += (pick & 16) ? '"' + value + '"' : value;
        if (pick & 32)
            good += "  \r";
        ++number;
        content += good + '\n';
        expected.insert(name, value);
    }

    const ConfigFile file = parse_config_text(content, kPath, known());
    require(file.values == expected, "every well-formed line counts, the last of a name wins");

    static const QRegularExpression form(QStringLiteral(
        "^Il file di configurazione /tmp/prova/traduttore\\.conf, riga ([0-9]+): "
        "(la riga non è nella forma NOME=valore e viene ignorata\\.|le virgolette del valore "
        "non sono chiuse; la riga viene ignorata\\.|impostazione sconosciuta, ignorata\\.)$"));
    QList<int> reported;
    for (const QString &problem : file.problems) {
        const QRegularExpressionMatch match = form.match(problem);
        require(match.hasMatch(), "a problem is one of the reader's sentences", shown(problem));
        reported.append(match.captured(1).toInt());
    }
    require(reported == raw_lines, "each bad line is reported once, by its number",
            QString::number(reported.size()) + QStringLiteral(" reported, ") +
                QString::number(raw_lines.size()) + QStringLiteral(" bad"));
    return 0;
}
