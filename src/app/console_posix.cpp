/*
 * Writes raw bytes unchanged but answers in the locale's 8-bit encoding, and flushes so that no
 * text waits in stdio's buffers.
 */
#include "console.h"

#include <cstdio>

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
