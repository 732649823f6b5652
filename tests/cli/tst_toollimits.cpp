// How long vorlan2-cli waits for a device that does not answer: its own
// limits, and the test hook that caps them for a device lab that answers at
// once (the tests that sit one out use it).
#include "bootloaderwait.h"
#include "fanidentifywait.h"
#include "toollimits.h"

#include <QtTest>

class TestToolLimits : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv(ToolLimits::kTestVariable); }
    void limits_data();
    void limits();
};

void TestToolLimits::limits_data()
{
    QTest::addColumn<QByteArray>("value"); // the variable's; null: unset
    QTest::addColumn<int>("capMs");        // -1: the tool's own
    QTest::newRow("unset") << QByteArray() << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("below the bound") << QByteArray("99") << -1;
    QTest::newRow("the lower bound") << QByteArray("100") << 100;
    QTest::newRow("short") << QByteArray("2000") << 2000;
    QTest::newRow("the upper bound") << QByteArray("15000") << 15000;
    QTest::newRow("past the bound") << QByteArray("15001") << -1;
    QTest::newRow("negative") << QByteArray("-2000") << -1;
    QTest::newRow("with a unit") << QByteArray("2000ms") << -1;
    QTest::newRow("huge") << QByteArray("4294969296") << -1;
}

void TestToolLimits::limits()
{
    QFETCH(QByteArray, value);
    QFETCH(int, capMs);
    if (!value.isNull())
        qputenv(ToolLimits::kTestVariable, value);
    const auto capped = [capMs](int ms) { return capMs < 0 ? ms : qMin(ms, capMs); };

    // The tool's own: a bootloader within 10 s of "D", the fan back within
    // 15 s of the launch, a running fan's identification within 4 s.
    QCOMPARE(BootloaderWait::kDefaultTimeoutMs, 10000);
    QCOMPARE(FanIdentifyWait::kDefaultTimeoutMs, 15000);
    QCOMPARE(ToolLimits::bootloaderMs(), capped(10000));
    QCOMPARE(ToolLimits::fanReturnMs(), capped(15000));
    QCOMPARE(ToolLimits::fanIdentifyMs(), capped(4000));
    const FanLink::Timing timing = ToolLimits::fanTiming();
    QCOMPARE(timing.firstIdentifyTimeoutMs, capped(2000));
    QCOMPARE(timing.slowReplyTimeoutMs, capped(10000));
    // A fan that answers at all answers within this, hook or not.
    QCOMPARE(timing.replyTimeoutMs, 500);
    QCOMPARE(timing.pollIntervalMs, 2000);
}

QTEST_GUILESS_MAIN(TestToolLimits)
#include "tst_toollimits.moc"
