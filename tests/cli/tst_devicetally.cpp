#include "cliexit.h"
#include "devicetally.h"

#include <QtTest>

// The exit status over several devices: a failure anywhere is 1, also when a
// device after it is missing (3) or fine; only missing devices make 3.
class TestDeviceTally : public QObject
{
    Q_OBJECT

private slots:
    void status_data();
    void status();
};

void TestDeviceTally::status_data()
{
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("succeeded");
    const int ok = CliExit_Ok;
    const int failed = CliExit_Failure;
    const int missing = CliExit_NoDevice;
    QTest::newRow("all fine") << QList<int>{ok, ok, ok} << ok << 3;
    QTest::newRow("failure, then missing") << QList<int>{failed, missing} << failed << 0;
    QTest::newRow("missing, then failure") << QList<int>{missing, failed} << failed << 0;
    QTest::newRow("fine, failure, missing, fine")
        << QList<int>{ok, failed, missing, ok} << failed << 2;
    QTest::newRow("missing only") << QList<int>{ok, missing, missing} << missing << 1;
    // Any other status of a device counts as its failure.
    QTest::newRow("usage, then missing") << QList<int>{CliExit_Usage, missing} << failed << 0;
}

void TestDeviceTally::status()
{
    QFETCH(QList<int>, devices);
    QFETCH(int, status);
    QFETCH(int, succeeded);
    DeviceTally tally;
    for (const int device : devices)
        tally.add(device);
    QCOMPARE(tally.status(), status);
    QCOMPARE(tally.total(), devices.size());
    QCOMPARE(tally.succeeded(), succeeded);
}

QTEST_GUILESS_MAIN(TestDeviceTally)
#include "tst_devicetally.moc"
