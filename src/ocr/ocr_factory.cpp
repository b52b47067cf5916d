/*
 * Makes recognition engines, looking up the language data folder afresh for each and taking the
 * first source that is not empty.
 */
#include "ocr_factory.h"

#include "platform/settings.h"
#include "tesseract_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

QString tessdata_dir()
{
    if (const QByteArray chosen = service_setting(kTessdataSetting); !chosen.isEmpty())
        return QFile::decodeName(chosen);
    // Set but empty counts as unset, so the choice falls to the build's folder.
    if (const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX"); !prefix.isEmpty())
        return prefix;
    const QString built_in = QStringLiteral(TRADUTTORE_TESSDATA_DIR);
    // A relative folder is the program's own (Windows keeps it beside the program).
    if (QDir::isRelativePath(built_in))
        return QCoreApplication::applicationDirPath() + u'/' + built_in;
    return built_in;
}

std::unique_ptr<OcrEngine> make_ocr_engine()
{
    return std::make_unique<TesseractEngine>(tessdata_dir());
}
