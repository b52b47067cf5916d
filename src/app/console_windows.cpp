#include "console.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// A handle the parent gave us (a pipe or a file), or a console we attached to.
HANDLE usable_handle(DWORD which)
{
    static const bool attached = [] {
        // Redirected streams need no console; otherwise the one of the
        // program that started us, if it has one.
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
        if ((out && out != INVALID_HANDLE_VALUE) || (err && err != INVALID_HANDLE_VALUE))
            return false;
        return AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    }();
    (void)attached;
    const HANDLE handle = GetStdHandle(which);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle && GetConsoleMode(handle, &mode);
}

// A console takes UTF-16 whatever its code page; anything else gets UTF-8.
bool write_text(DWORD which, const QString &text)
{
    if (text.isEmpty())
        return true;
    const HANDLE handle = usable_handle(which);
    if (!handle)
        return false;
    DWORD written = 0;
    if (is_console(handle)) {
        const std::wstring wide = text.toStdWString();
        return WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
    }
    const QByteArray bytes = text.toUtf8();
    return WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
}

} // namespace

void write_standard_output(const QByteArray &bytes)
{
    // Text mode would turn every LF into CR LF. Set each time: the stream
    // may have been pointed elsewhere since.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void show_command_line_answer(const QString &output, const QString &error)
{
    const bool shown = write_text(STD_OUTPUT_HANDLE, output) && write_text(STD_ERROR_HANDLE, error);
    if (shown)
        return;
    // Started from the desktop: no console to write to.
    const QString text = (output + error).trimmed();
    const std::wstring wide = text.toStdWString();
    MessageBoxW(nullptr, wide.c_str(), L"Traduttore",
                MB_OK | (error.isEmpty() ? MB_ICONINFORMATION : MB_ICONWARNING));
}

void end_process_at_once(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit still runs every DLL's teardown on Windows, which may wait on what
    // an abandoned thread holds.
    TerminateProcess(GetCurrentProcess(), UINT(status));
    std::_Exit(status);
}
