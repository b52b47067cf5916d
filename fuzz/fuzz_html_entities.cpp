// HTML entities in Cloud answers: text without entities stays as it is, and
// any text escaped with named, decimal or hexadecimal entities decodes back.
#include "property.h"
#include "translation/google_translate_protocol.h"

namespace {

QString escaped_by_name(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Every code point as a number, alternately decimal and hexadecimal.
QString escaped_by_number(const QString &text)
{
    QString out;
    bool hex = false;
    for (const char32_t c : text.toUcs4()) {
        out += hex ? QStringLiteral("&#x%1;").arg(uint(c), 0, 16)
                   : QStringLiteral("&#%1;").arg(uint(c));
        hex = !hex;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(input_bytes(data, size));
    const QString decoded = decode_html_entities(text);
    require(decoded.size() <= text.size(), "decoding never makes a text longer", shown(text));
    if (!text.contains(u'&'))
        require(decoded == text, "a text without entities stays as it is", shown(text));
    require(decode_html_entities(escaped_by_name(text)) == text,
            "named entities decode back to the text", shown(text));
    // "&#0;" stays as it is on purpose: no text holds NUL.
    if (!text.contains(QChar(0)))
        require(decode_html_entities(escaped_by_number(text)) == text,
                "numeric entities decode back to the text", shown(text));
    return 0;
}
