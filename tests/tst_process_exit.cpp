#include "platform/process_exit.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <memory>

// The one way out: one deadline for everything still running at close, and
// one count of what had to be given up on. The shutdown, once begun, stays
// begun: the slots run in this order.
class TestProcessExit : public QObject {
    Q_OBJECT

private slots:
    void before_shutdown_each_stop_has_its_own_budget();
    void after_shutdown_every_stop_shares_one_deadline();
    void settle_waits_for_threads_and_gives_up_at_the_deadline();
};

void TestProcessExit::before_shutdown_each_stop_has_its_own_budget()
{
    QVERIFY(!process_exit::shutting_down());
    const QDeadlineTimer first = process_exit::stop_deadline();
    QVERIFY(first.remainingTime() <= process_exit::kShutdownBudgetMs);
    QVERIFY(first.remainingTime() > 0);
    // A later stop gets a later deadline.
    QTRY_VERIFY(process_exit::stop_deadline().deadlineNSecs() > first.deadlineNSecs());
    QCOMPARE(process_exit::finish(7), 7);
}

void TestProcessExit::after_shutdown_every_stop_shares_one_deadline()
{
    process_exit::begin_shutdown();
    QVERIFY(process_exit::shutting_down());
    const QDeadlineTimer first = process_exit::stop_deadline();
    const qint64 started = QDeadlineTimer::current().deadlineNSecs();
    QTRY_VERIFY(QDeadlineTimer::current().deadlineNSecs() > started);
    process_exit::begin_shutdown(); // a second start changes nothing
    QCOMPARE(process_exit::stop_deadline().deadlineNSecs(), first.deadlineNSecs());
}

void TestProcessExit::settle_waits_for_threads_and_gives_up_at_the_deadline()
{
    QCOMPARE(process_exit::abandoned_count(), 0);
    QSemaphore holding;
    QSemaphore quick_may_end;
    QSemaphore stuck_may_end;
    std::unique_ptr<QThread> quick(QThread::create([&] {
        process_exit::Running running;
        holding.release();
        quick_may_end.acquire();
    }));
    std::unique_ptr<QThread> stuck(QThread::create([&] {
        process_exit::Running running;
        holding.release();
        stuck_may_end.acquire();
    }));
    quick->start();
    stuck->start();
    // Both hold their token before settle() looks.
    QVERIFY(holding.tryAcquire(2, 10000));
    quick_may_end.release();

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(process_exit::settle(), 1); // the stuck one, and only it
    QCOMPARE(process_exit::abandoned_count(), 1);
    // Waited up to the one deadline, not past it (a wide margin for a busy machine).
    QVERIFY2(timer.elapsed() < process_exit::kShutdownBudgetMs + 3000,
             qPrintable(QString::number(timer.elapsed())));
    QVERIFY(quick->wait(5000));
    // Counted once however often it is asked.
    QCOMPARE(process_exit::settle(), 0);
    QCOMPARE(process_exit::abandoned_count(), 1);

    stuck_may_end.release();
    QVERIFY(stuck->wait(5000));
}

QTEST_GUILESS_MAIN(TestProcessExit)
#include "tst_process_exit.moc"
