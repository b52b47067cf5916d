#include "platform/portable_settings.h"

#include <QDir>
#include <QFileInfo>
#include <string>
#include <windows.h>

QString portable_config_path()
{
    // From the module itself, so that it is known before the application
    // object exists. Paths longer than MAX_PATH are given in full.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    const QString program = QDir::fromNativeSeparators(QString::fromStdWString(buffer));
    return QFileInfo(program).absolutePath() + QStringLiteral("/traduttore.conf");
}
