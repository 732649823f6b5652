/*
 * Tests how a failed open of a serial port is explained, one stage at a time. A table hands
 * made-up facts straight to diagnose(), which turns them and the port error into a cause and a
 * text. Two further tests use ordinary files in a shared temporary directory as nodes: one lets
 * inspect() gather the facts under another identity, the other has a child process hold the file
 * for findHolder() to name. The ownership test needs root and is skipped otherwise.
 */
#include "fileaccessasuser.h"
#include "serialaccessdiagnosis.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// Why a port did not open: from the facts about the node and the user, and
// from a real node whose owner, group and mode the test sets.

using Cause = SerialAccessDiagnosis::Cause;
using Facts = SerialAccessDiagnosis::NodeFacts;
// Lets both types travel in a QVariant, which is how the data columns Cause and Facts carry them.
Q_DECLARE_METATYPE(SerialAccessDiagnosis::Cause)
Q_DECLARE_METATYPE(SerialAccessDiagnosis::NodeFacts)

namespace {
// Describes a node that exists and belongs to group uucp. A default Facts() serves as the missing
// node, and groupIsRoot is left for the rows that need it.
Facts facts(bool accessible, bool groupRw, bool inSession, bool inDatabase,
            const QString &holder = QString())
{
    Facts f;
    f.exists = true;
    f.accessible = accessible;
    f.groupName = QStringLiteral("uucp");
    f.groupCanReadWrite = groupRw;
    f.inSessionGroups = inSession;
    f.inGroupDatabase = inDatabase;
    f.holder = holder;
    return f;
}
} // namespace

class TestSerialAccessDiagnosis : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row; if the directory could not be made, Qt Test does not go on to the test
    // itself.
    void init() { QVERIFY(dir.isValid()); }
    void diagnose_data();
    void diagnose();
    void realNode();
    void holder();

private:
    // The file is closed again on return, so this process does not go on holding the node by
    // accident.
    static bool makeNode(const QString &path)
    {
        QFile node(path);
        return node.open(QIODevice::WriteOnly);
    }

    QTemporaryDir dir;
};

void TestSerialAccessDiagnosis::diagnose_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<Facts>("given");
    QTest::addColumn<Cause>("cause");
    QTest::addColumn<QStringList>("said"); // each must appear in the text

    const int denied = QSerialPort::PermissionError;
    // The error outweighs the facts here: the node is said to exist and be accessible, yet the
    // cause is NotFound. The next row is the reverse, a permission error on a node that is gone.
    QTest::newRow("unplugged") << int(QSerialPort::DeviceNotFoundError)
                               << facts(true, true, true, true) << Cause::NotFound
                               << QStringList{"ttyACM0", "unplugged"};
    QTest::newRow("node gone") << denied << Facts() << Cause::NotFound << QStringList{"unplugged"};
    // The mode lets the user in, so a permission error can only mean a lock. Group membership no
    // longer matters, and a known holder is named in the text.
    QTest::newRow("locked, holder known")
        << denied << facts(true, true, false, false, "minicom (process 812)") << Cause::Busy
        << QStringList{"locked by another program", "minicom (process 812)"};
    QTest::newRow("locked by this program")
        << int(QSerialPort::OpenError) << facts(true, true, true, true) << Cause::Busy
        << QStringList{"locked by another program"};
    QTest::newRow("not in the group")
        << denied << facts(false, true, false, false) << Cause::NotInGroup
        << QStringList{"group uucp", "sudo usermod -aG uucp $USER", "log in again"};
    // The group database already lists the user, but a running session keeps the groups it got at
    // login. Logging in again is the advice, not usermod.
    QTest::newRow("in the group, not in this session")
        << denied << facts(false, true, false, true) << Cause::NotInSession
        << QStringList{"uucp", "not in this login session", "log in again"};
    QTest::newRow("in the group and refused")
        << denied << facts(false, true, true, true) << Cause::Denied << QStringList{"uucp"};
    // Joining the group would not help when the group itself lacks read and write access, so the
    // text points to udev.
    QTest::newRow("group may not use the node") << denied << facts(false, false, false, false)
                                                << Cause::NodeClosed << QStringList{"uucp", "udev"};
    // Joining root's group is never the advice, whatever its mode says.
    for (const bool groupRw : {false, true}) {
        // With groupRw true, the same facts for uucp give NotInGroup; for root's group they must
        // give NodeClosed.
        Facts root = facts(false, groupRw, false, false);
        root.groupName = QStringLiteral("root");
        root.groupIsRoot = true;
        QTest::addRow("root's node, group may%s use it", groupRw ? "" : " not")
            << denied << root << Cause::NodeClosed << QStringList{"group root", "udev", "dialout"};
    }
    QTest::newRow("other error") << int(QSerialPort::UnsupportedOperationError)
                                 << facts(true, true, true, true) << Cause::Other
                                 << QStringList{"ttyACM0"};
}

void TestSerialAccessDiagnosis::diagnose()
{
    QFETCH(int, error);
    QFETCH(Facts, given);
    QFETCH(Cause, cause);
    QFETCH(QStringList, said);

    const SerialAccessDiagnosis::Result r = SerialAccessDiagnosis::diagnose(
        QStringLiteral("ttyACM0"), QSerialPort::SerialPortError(error), given);
    QCOMPARE(r.cause, cause);
    // Only fragments are looked for, so the wording around them may change freely.
    for (const QString &words : said)
        QVERIFY2(r.text().contains(words), qPrintable(r.text()));
    // Checked for all rows, not just those about root's node.
    QVERIFY2(!r.text().contains(QStringLiteral("-aG root")), qPrintable(r.text()));
}

// A node of another owner and group: refused to an ordinary user, who must
// join its group; to a process that may open it, the refusal was a lock.
void TestSerialAccessDiagnosis::realNode()
{
    if (geteuid() != 0)
        QSKIP("giving a node to another owner needs root");
    const QString path = dir.filePath(QStringLiteral("ttyACM9"));
    QVERIFY(makeNode(path));
    // getgrnam() returns storage that a later lookup may overwrite, so the number is copied at
    // once and the pointer is afterwards only tested for null.
    const group *grp = getgrnam("dialout");
    const gid_t gid = grp ? grp->gr_gid : 20;
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(chown(name.constData(), 65534, gid), 0);
    // 0660 gives read and write to owner and group and nothing to others, so a user who is neither
    // is refused.
    QCOMPARE(chmod(name.constData(), 0660), 0);

    {
        // The other identity is needed while inspect() runs, since access and session groups
        // depend on who asks. It ends with this block, and the calls after it run as root again.
        FileAccessAsUser asUser;
        QVERIFY(asUser.isValid());
        const Facts f = SerialAccessDiagnosis::inspect(path);
        QVERIFY(f.exists);
        QVERIFY(!f.accessible);
        QVERIFY(f.groupCanReadWrite);
        QVERIFY(!f.inSessionGroups);
        const SerialAccessDiagnosis::Result r = SerialAccessDiagnosis::diagnose(
            QStringLiteral("ttyACM9"), QSerialPort::PermissionError, f);
        QCOMPARE(r.cause, Cause::NotInGroup);
        // Without a dialout group the fallback number 20 may have another name or none, so the
        // command is not checked.
        if (grp)
            QVERIFY2(r.text().contains(QLatin1String("usermod -aG dialout")), qPrintable(r.text()));
    }
    // This overload takes the path and gathers the facts itself. Root may open the node, so the
    // same error now reads as Busy.
    QCOMPARE(SerialAccessDiagnosis::diagnose(QStringLiteral("ttyACM9"), path,
                                             QSerialPort::PermissionError)
                 .cause,
             Cause::Busy);
    QCOMPARE(SerialAccessDiagnosis::diagnose(QStringLiteral("ttyACM9"),
                                             dir.filePath(QStringLiteral("gone")),
                                             QSerialPort::PermissionError)
                 .cause,
             Cause::NotFound);
}

void TestSerialAccessDiagnosis::holder()
{
    const QString path = dir.filePath(QStringLiteral("ttyUSB3"));
    QVERIFY(makeNode(path));
    QFile node(path);
    // This process holds it too, but is not "another program".
    QVERIFY(node.open(QIODevice::ReadOnly));
    QCOMPARE(SerialAccessDiagnosis::findHolder(path), QString());

    QProcess sleeper;
    // As its standard input, the file stays open in the child for as long as it runs.
    sleeper.setStandardInputFile(path);
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    const QString expected = QStringLiteral("sleep (process %1)").arg(sleeper.processId());
    // Retried because the child may need a moment before the scan sees it under its own name. Once
    // this passes, the later checks can be made in a single try.
    QTRY_COMPARE(SerialAccessDiagnosis::findHolder(path), expected);
    // Reached through another name of the same file.
    const QString link = dir.filePath(QStringLiteral("by-id"));
    // The link has a different path, so the match must be on the file it leads to and not on the
    // name.
    QVERIFY(QFile::link(path, link));
    QCOMPARE(SerialAccessDiagnosis::findHolder(link), expected);
    // The scan is bounded: looking at no process finds nothing.
    QCOMPARE(SerialAccessDiagnosis::findHolder(path, 0), QString());

    sleeper.kill();
    // Waits until the child is gone, so the last scan cannot still find it. This process keeps its
    // own descriptor open, and that must still not count.
    QVERIFY(sleeper.waitForFinished());
    QCOMPARE(SerialAccessDiagnosis::findHolder(path), QString());
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestSerialAccessDiagnosis)
#include "tst_serialaccessdiagnosis.moc"
