/*
 * Reads and writes the process's standard streams and sets how SIGINT ends it. Some functions go
 * through stdio and others straight to write(), so the latter flush their stdio stream first to
 * keep the output in order. end_on_interrupt() fills two globals that the signal handler reads.
 */
#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupt_status = 130;
volatile std::sig_atomic_t g_interrupt_newline = 0;

void on_interrupt(int)
{
    // Only what is safe in a signal handler: nothing of ours is half-done
    // outside write_output_text(), during which the signal waits.
    if (g_interrupt_newline) {
        const char newline = '\n';
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, &newline, 1);
    }
    // exit() would run exit handlers and flush stdio, neither of which is allowed in a signal
    // handler.
    _exit(g_interrupt_status);
}

bool write_all(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write() may take only part of the bytes; the loop goes on from there.
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

void write_standard_output(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void show_command_line_answer(const QString &output, const QString &error)
{
    std::fputs(output.toLocal8Bit().constData(), stdout);
    std::fputs(error.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
}

bool write_output_text(const QString &text)
{
    sigset_t interrupt;
    sigset_t before;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &before);
    std::fflush(stdout);
    const bool written = write_all(STDOUT_FILENO, text.toUtf8());
    // Restores the mask found before, as the caller may have had SIGINT blocked already.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}

void write_error_text(const QString &text)
{
    std::fflush(stderr);
    write_all(STDERR_FILENO, text.toUtf8());
}

bool standard_error_is_terminal()
{
    return isatty(STDERR_FILENO) == 1;
}

std::optional<QByteArray> read_standard_input(qint64 max_bytes)
{
    QByteArray bytes;
    char buffer[65536];
    // Goes one byte past the limit so that the caller can tell input that is too long: with a
    // limit of 10, longer input returns 11 bytes.
    while (bytes.size() <= max_bytes) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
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
    // Set before the handler is installed, since it may run at once.
    g_interrupt_status = status;
    g_interrupt_newline = standard_error_is_terminal() ? 1 : 0;
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void end_process_at_once(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}
