/*
 * Feeds hand-built node facts to the two functions that word the advice for a serial port and for
 * a bootloader's USB node, and checks the text they return. Each data row describes one
 * combination of owning group, group permission and the user's membership, together with a part of
 * the advice it must lead to. Both test methods look for that part and then make sure that no row
 * ever suggests joining root.
 */
#include "serialaccesscheck.h"
#include "usbaccesscheck.h"

#include <QtTest>

using Facts = SerialAccessDiagnosis::NodeFacts;
// Needed for a test column: QtTest stores the value in a QVariant. The macro has to stand outside
// any namespace, so it names the type in full.
Q_DECLARE_METATYPE(SerialAccessDiagnosis::NodeFacts)

namespace {
// Fills the facts of a node that exists. Whatever is not set here, such as accessible, keeps the
// struct's default, and a row that needs it sets it afterwards.
Facts node(const QString &group, bool groupRw, bool inSession, bool inDatabase)
{
    Facts f;
    f.exists = true;
    f.groupName = group;
    f.groupIsRoot = group == QLatin1String("root");
    f.groupCanReadWrite = groupRw;
    f.inSessionGroups = inSession;
    f.inGroupDatabase = inDatabase;
    return f;
}
} // namespace

// What doctor tells a user to do: never to join root's group, or a group
// that cannot open the node anyway.
class TestDoctorAdvice : public QObject
{
    Q_OBJECT

private slots:
    void serialGroup_data();
    void serialGroup();
    void bootloaderNode_data();
    void bootloaderNode();
};

void TestDoctorAdvice::serialGroup_data()
{
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("fix"); // a part of it; empty: no fix at all

    QTest::newRow("crw------- root root")
        << node("root", false, false, false) << false << "udev rule, then join that group";
    // The group may open this node, but it is root, so the permission alone must not lead to a
    // usermod command.
    QTest::newRow("crw-rw---- root root")
        << node("root", true, false, false) << false << "udev rule, then join that group";
    QTest::newRow("crw------- root dialout")
        << node("dialout", false, false, false) << false << "udev rule, then join that group";
    QTest::newRow("not in dialout")
        << node("dialout", true, false, false) << false << "sudo usermod -aG dialout $USER";
    // A process gets its groups at login, so the database can already list the user while the
    // running session still lacks the group.
    QTest::newRow("added, not logged in again")
        << node("dialout", true, false, true) << false << "log out and log in again";
    QTest::newRow("in dialout") << node("dialout", true, true, true) << true << "";
    Facts acl = node("root", false, false, false);
    // Same facts as the first row but for this flag, which alone turns the result into ok with no
    // fix.
    acl.accessible = true;
    QTest::newRow("root's node, opened through an ACL") << acl << true << "";
}

void TestDoctorAdvice::serialGroup()
{
    QFETCH(Facts, facts);
    QFETCH(bool, ok);
    QFETCH(QString, fix);
    const DoctorCheck check =
        SerialAccessCheck::groupFinding(QStringLiteral("/dev/ttyACM0"), facts);
    QCOMPARE(check.ok, ok);
    // contains() is true for an empty string, so without this line a row that expects no fix would
    // accept any advice.
    QCOMPARE(check.fix.isEmpty(), fix.isEmpty());
    QVERIFY2(check.fix.contains(fix), qPrintable(check.fix));
    QVERIFY2(!check.fix.contains(QStringLiteral("-aG root")), qPrintable(check.fix));
}

void TestDoctorAdvice::bootloaderNode_data()
{
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<QString>("fix");
    const QString rule = UsbAccessCheck::rulesFileName();
    // Before the rule: root's node, no group to join.
    QTest::newRow("crw------- root root") << node("root", false, false, false) << rule;
    QTest::newRow("crw-rw---- root root") << node("root", true, false, false) << rule;
    QTest::newRow("crw------- root plugdev") << node("plugdev", false, false, false) << rule;
    QTest::newRow("not in plugdev")
        << node("plugdev", true, false, false) << "sudo usermod -aG plugdev $USER";
    QTest::newRow("added to plugdev") << node("plugdev", true, false, true) << "log out";
    // Group and permissions are all in order here, so neither joining nor logging in again can
    // help and the advice has to point elsewhere.
    QTest::newRow("in plugdev and refused") << node("plugdev", true, true, true) << "security";
}

void TestDoctorAdvice::bootloaderNode()
{
    QFETCH(Facts, facts);
    QFETCH(QString, fix);
    const QString given = UsbAccessCheck::nodeFix(facts);
    QVERIFY2(given.contains(fix), qPrintable(given));
    QVERIFY2(!given.contains(QStringLiteral("-aG root")), qPrintable(given));
}

QTEST_GUILESS_MAIN(TestDoctorAdvice)
#include "tst_doctoradvice.moc"
