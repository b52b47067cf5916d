#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <functional>

// What several benchmarks measure with (Linux: /proc).

// The middle value (the mean of the two middle ones for an even count); -1
// for none.
double median(QList<double> values);

// A field of /proc/PID/status in KiB ("VmRSS:", "VmHWM:"); -1 when unknown.
long status_kb(qint64 pid, const char *key);
// The same for this process.
long own_status_kb(const char *key);
// Starts this process's peak resident set ("VmHWM:") afresh from now.
void reset_peak_rss();

// Runs this thread's event loop until done() holds or timeout_ms pass;
// whether it holds.
bool run_until(const std::function<bool()> &done, int timeout_ms);

// A private X server, for as long as this lives.
class Xvfb {
public:
    bool start()
    {
        m_process.setProgram(QStringLiteral("Xvfb"));
        m_process.setArguments(
            {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        m_display = QString::fromLatin1(m_process.readLine().trimmed());
        return !m_display.isEmpty();
    }
    ~Xvfb()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString display() const { return QLatin1Char(':') + m_display; }

private:
    QProcess m_process;
    QString m_display;
};
