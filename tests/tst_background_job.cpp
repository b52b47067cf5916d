#include "platform/background_job.h"
#include "platform/process_exit.h"

#include <QPointer>
#include <QSemaphore>
#include <QtTest>
#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>

// The one way of running work in the background: whatever the work throws
// is a failure with an Italian reason on the work's own thread, never the end
// of the process; a thread given up on is kept until it ends, then freed.
class TestBackgroundJob : public QObject {
    Q_OBJECT

private slots:
    void what_work_throws_becomes_a_failure_data();
    void what_work_throws_becomes_a_failure();
    void started_work_is_counted_until_it_ends_and_can_be_interrupted();
    void an_abandoned_thread_is_freed_once_it_ends();
};

namespace {

using Thrower = std::function<void()>;

} // namespace

void TestBackgroundJob::what_work_throws_becomes_a_failure_data()
{
    QTest::addColumn<Thrower>("thrower");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("detached"); // start() rather than make_thread()

    const Thrower no_memory = [] { throw std::bad_alloc(); };
    const Thrower std_error = [] { throw std::runtime_error("boom"); };
    const Thrower other = [] { throw 42; };
    const QString memory = QStringLiteral("memoria insufficiente per completare l'operazione.");
    for (const bool detached : {false, true}) {
        const char *how = detached ? "started" : "owned";
        QTest::addRow("%s, out of memory", how) << no_memory << memory << detached;
        QTest::addRow("%s, std::exception", how)
            << std_error << QStringLiteral("errore imprevisto (boom).") << detached;
        QTest::addRow("%s, anything else", how)
            << other << QStringLiteral("errore imprevisto.") << detached;
    }
}

void TestBackgroundJob::what_work_throws_becomes_a_failure()
{
    QFETCH(Thrower, thrower);
    QFETCH(QString, reason);
    QFETCH(bool, detached);

    struct Seen {
        QMutex mutex;
        QString reason;
        bool on_work_thread = false;
        QSemaphore told;
    };
    auto seen = std::make_shared<Seen>();
    std::atomic<QThread *> work_thread{nullptr};
    const auto work = [&work_thread, thrower] {
        work_thread = QThread::currentThread();
        thrower();
    };
    const auto on_failure = [seen, &work_thread](const QString &text) {
        QMutexLocker lock(&seen->mutex);
        seen->reason = text;
        seen->on_work_thread = QThread::currentThread() == work_thread.load();
        seen->told.release();
    };
    std::unique_ptr<background::JobThread> owned;
    if (detached) {
        QVERIFY(background::start(work, on_failure));
    } else {
        owned = background::make_thread(work, on_failure);
        owned->start();
        QVERIFY(owned->wait(10000));
    }
    QVERIFY(seen->told.tryAcquire(1, 10000));
    QMutexLocker lock(&seen->mutex);
    QCOMPARE(seen->reason, reason);
    QVERIFY(seen->on_work_thread);
    QVERIFY(work_thread.load() != QThread::currentThread());
}

void TestBackgroundJob::started_work_is_counted_until_it_ends_and_can_be_interrupted()
{
    QSemaphore running;
    std::atomic<bool> interrupted{false};
    QSemaphore ended;
    QVERIFY(background::start([&] {
        running.release();
        while (!QThread::currentThread()->isInterruptionRequested())
            QThread::msleep(5);
        interrupted = true;
        ended.release();
    }));
    QVERIFY(running.tryAcquire(1, 10000));
    QVERIFY(!interrupted);
    background::interrupt_all();
    QVERIFY(ended.tryAcquire(1, 10000));
    QVERIFY(interrupted);
    // Ended, so the way out has nothing of it to wait for or give up on.
    QCOMPARE(process_exit::settle(), 0);
    QCOMPARE(process_exit::abandoned_count(), 0);
}

void TestBackgroundJob::an_abandoned_thread_is_freed_once_it_ends()
{
    const int abandoned_before = process_exit::abandoned_count();
    QSemaphore may_end;
    std::unique_ptr<background::JobThread> stuck =
        background::make_thread([&] { may_end.acquire(); });
    QPointer<background::JobThread> watched = stuck.get();
    stuck->start();
    background::abandon(std::move(stuck));
    QCOMPARE(process_exit::abandoned_count(), abandoned_before + 1);
    QVERIFY(watched);

    may_end.release();
    // Ended as the system sees it (finished is told a moment before that on
    // Windows), which is what the facility asks before freeing it.
    QTRY_VERIFY(watched->wait(QDeadlineTimer(0)));
    // Freed by the next call that looks after what is kept.
    QVERIFY(background::start([] {}));
    QVERIFY(!watched);
}

QTEST_GUILESS_MAIN(TestBackgroundJob)
#include "tst_background_job.moc"
