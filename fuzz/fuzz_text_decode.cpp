// Strict UTF-8 decoding of text files: the validity check agrees with Qt's
// own decoder, decoded text never holds CR, and valid text comes back byte
// for byte once its line ends are unified.
#include "app/text_files.h"
#include "property.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = input_bytes(data, size);
    const qsizetype bad = first_invalid_utf8(bytes);

    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
    const QString reference = strict.decode(bytes);
    require((bad < 0) == !strict.hasError(), "the UTF-8 check agrees with Qt's decoder",
            QString::number(bad));
    if (bad >= 0) {
        require(bad < bytes.size(), "the bad offset is inside the file");
        require(first_invalid_utf8(bytes.first(bad)) < 0,
                "everything before the bad offset is valid");
        return 0;
    }

    const QString text = decode_text(bytes);
    require(!text.contains(u'\r'), "decoded text holds no CR", shown(text));
    QByteArray unified = bytes;
    unified.replace("\r\n", "\n").replace('\r', '\n');
    require(text.toUtf8() == unified, "valid UTF-8 comes back with unified line ends", shown(text));
    require(reference.size() >= text.size(), "only line ends are taken out");
    return 0;
}
