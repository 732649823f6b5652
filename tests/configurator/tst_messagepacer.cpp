#include "messagepacer.h"

#include <QSignalSpy>
#include <QtTest>

// The status bar's progress texts: the first at once, then the latest of
// each interval, and nothing held once a result has been shown.
class TestMessagePacer : public QObject
{
    Q_OBJECT

private slots:
    void latestOfEachInterval();
    void cancelDropsTheHeldText();
};

namespace {
constexpr int kIntervalMs = 40;

QStringList texts(const QSignalSpy &spy)
{
    QStringList shown;
    for (const QList<QVariant> &arguments : spy)
        shown << arguments.at(0).toString();
    return shown;
}
} // namespace

void TestMessagePacer::latestOfEachInterval()
{
    MessagePacer pacer(kIntervalMs);
    QSignalSpy shown(&pacer, &MessagePacer::show);
    pacer.post(QStringLiteral("1/27"));
    // The first of a quiet spell is not kept waiting.
    QCOMPARE(texts(shown), QStringList{QStringLiteral("1/27")});
    pacer.post(QStringLiteral("2/27"));
    pacer.post(QStringLiteral("3/27"));
    QVERIFY(pacer.isHolding());
    QVERIFY(shown.wait(kIntervalMs * 10));
    QCOMPARE(texts(shown), (QStringList{QStringLiteral("1/27"), QStringLiteral("3/27")}));
    QVERIFY(!pacer.isHolding());
    // Shown once: the interval after it passes without a repeat.
    QVERIFY(!shown.wait(kIntervalMs * 3));
    QCOMPARE(shown.size(), 2);
    // Quiet again: the next text passes at once.
    pacer.post(QStringLiteral("4/27"));
    QCOMPARE(texts(shown).constLast(), QStringLiteral("4/27"));
}

void TestMessagePacer::cancelDropsTheHeldText()
{
    MessagePacer pacer(kIntervalMs);
    QSignalSpy shown(&pacer, &MessagePacer::show);
    pacer.post(QStringLiteral("Reading curve… 1/27"));
    pacer.post(QStringLiteral("Reading curve… 2/27"));
    // A result is shown directly: the progress held must not cover it.
    pacer.cancel();
    QVERIFY(!pacer.isHolding());
    QVERIFY(!shown.wait(kIntervalMs * 3));
    QCOMPARE(texts(shown), QStringList{QStringLiteral("Reading curve… 1/27")});
    // The next transfer's first text is not held back by the last one's.
    pacer.post(QStringLiteral("Writing curve… 0/27"));
    QCOMPARE(texts(shown).constLast(), QStringLiteral("Writing curve… 0/27"));
}

QTEST_GUILESS_MAIN(TestMessagePacer)
#include "tst_messagepacer.moc"
