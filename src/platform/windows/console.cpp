#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <mutex>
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
// Written to the end: a pipe may take less than asked at a time.
bool write_text(DWORD which, const QString &text)
{
    if (text.isEmpty())
        return true;
    const HANDLE handle = usable_handle(which);
    if (!handle)
        return false;
    if (is_console(handle)) {
        const std::wstring wide = text.toStdWString();
        for (size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            if (!WriteConsoleW(handle, wide.data() + done, DWORD(wide.size() - done), &written,
                               nullptr) ||
                written == 0)
                return false;
            done += written;
        }
        return true;
    }
    const QByteArray bytes = text.toUtf8();
    for (qsizetype done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.constData() + done, DWORD(bytes.size() - done), &written,
                       nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

// Held while the translation is written, so that Ctrl+C never cuts it.
std::mutex g_output;
int g_interrupt_status = 130;
bool g_interrupt_newline = false;

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // Runs on a thread of its own: the translation being written is let end.
    const std::lock_guard lock(g_output);
    if (g_interrupt_newline)
        write_text(STD_ERROR_HANDLE, QStringLiteral("\n"));
    TerminateProcess(GetCurrentProcess(), UINT(g_interrupt_status));
    return TRUE;
}

// A console's input as the user typed it, to the end (Ctrl+Z), as UTF-8.
std::optional<QByteArray> read_console(HANDLE handle, qint64 max_bytes)
{
    QString text;
    wchar_t buffer[4096];
    while (text.size() <= max_bytes) {
        DWORD got = 0;
        if (!ReadConsoleW(handle, buffer, DWORD(std::size(buffer)), &got, nullptr))
            return std::nullopt;
        if (got == 0)
            break;
        const QString piece = QString::fromWCharArray(buffer, qsizetype(got));
        const qsizetype end = piece.indexOf(QChar(0x1A));
        text += end < 0 ? piece : piece.left(end);
        if (end >= 0)
            break;
    }
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > max_bytes + 1)
        bytes.truncate(max_bytes + 1);
    return bytes;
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

bool write_output_text(const QString &text)
{
    const std::lock_guard lock(g_output);
    return write_text(STD_OUTPUT_HANDLE, text);
}

void write_error_text(const QString &text)
{
    write_text(STD_ERROR_HANDLE, text);
}

bool standard_error_is_terminal()
{
    return is_console(usable_handle(STD_ERROR_HANDLE));
}

std::optional<QByteArray> read_standard_input(qint64 max_bytes)
{
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (!handle || handle == INVALID_HANDLE_VALUE) {
        // A windowed program started from a console gets none of its own.
        usable_handle(STD_OUTPUT_HANDLE);
        handle = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return QByteArray();
    }
    if (is_console(handle))
        return read_console(handle, max_bytes);
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= max_bytes) {
        DWORD got = 0;
        if (!ReadFile(handle, buffer, DWORD(sizeof buffer), &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break; // the writing end closed: the end of the input
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, qsizetype(got));
    }
    if (bytes.size() > max_bytes + 1)
        bytes.truncate(max_bytes + 1);
    return bytes;
}

void end_on_interrupt(int status)
{
    g_interrupt_status = status;
    g_interrupt_newline = standard_error_is_terminal();
    SetConsoleCtrlHandler(on_console_event, TRUE);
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
