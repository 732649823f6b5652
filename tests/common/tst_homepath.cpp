/*
 * Runs expandHomePath against a small tree in a temporary directory that stands in for the user's
 * home. The setup creates the tree and points both HOME and the current directory at it, and the
 * later slots rely on that. A path that leads to an existing file must come back absolute and
 * canonical, with dots and links resolved; otherwise the result is an empty string.
 */
#include "homepath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// expandHomePath resolves paths stored by the Windows version of the program.
class TestHomePath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Set before the first expansion, so that the prefixes lead into the temporary tree and
        // not to the real home of whoever runs the test.
        qputenv("HOME", home.path().toLocal8Bit());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("docs/sub")));
        QFile file(home.filePath(QStringLiteral("docs/fw.dfu")));
        // Opening for writing creates the file. It stays empty, since only its existence matters.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(home.filePath(QStringLiteral("docs/fw.dfu")),
                            home.filePath(QStringLiteral("docs/link.dfu"))));
        // The rows without a known prefix are resolved against the current directory.
        QVERIFY(QDir::setCurrent(home.path()));
    }

    void expands_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // relative to home; empty means ""
        QTest::newRow("userprofile") << "%USERPROFILE%/docs/fw.dfu"
                                     << "docs/fw.dfu";
        QTest::newRow("homepath") << "%HOMEPATH%/docs/fw.dfu"
                                  << "docs/fw.dfu";
        QTest::newRow("dot-dot resolved") << "%USERPROFILE%/docs/sub/../fw.dfu"
                                          << "docs/fw.dfu";
        QTest::newRow("link resolved") << "%USERPROFILE%/docs/link.dfu"
                                       << "docs/fw.dfu";
        QTest::newRow("missing file") << "%USERPROFILE%/docs/none.dfu"
                                      << "";
        // Taken literally, this names a directory that does not exist, hence the empty result.
        QTest::newRow("lower case is not a prefix") << "%userprofile%/docs/fw.dfu"
                                                    << "";
        QTest::newRow("plain relative path") << "docs/fw.dfu"
                                             << "docs/fw.dfu";
        QTest::newRow("empty") << ""
                               << "";
    }

    void expands()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The temporary directory may itself lie behind a link, so the expected path is made
        // canonical as well. For "docs/link.dfu" both sides end at docs/fw.dfu.
        const QString want =
            expected.isEmpty() ? QString() : QFileInfo(home.filePath(expected)).canonicalFilePath();
        QCOMPARE(expandHomePath(path), want);
    }

    void lowerCasePrefixIsTakenAsRelativePath()
    {
        // A directory literally named "%userprofile%" is a normal relative path.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("%userprofile%")));
        QFile file(home.filePath(QStringLiteral("%userprofile%/x.dfu")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(expandHomePath(QStringLiteral("%userprofile%/x.dfu")),
                 QFileInfo(file).canonicalFilePath());
    }

private:
    // A member, so the tree lasts for all slots and is removed with the test object.
    QTemporaryDir home;
};

QTEST_GUILESS_MAIN(TestHomePath)
#include "tst_homepath.moc"
