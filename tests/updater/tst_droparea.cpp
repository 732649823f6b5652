/*
 * Drives the drop target with synthetic drag, drop and double-click events and checks what it
 * reports and remembers. An accepted file must show up twice, in the changed signal and under the
 * settings key; a refused or cancelled one in neither place. The settings are the state shared
 * between tests, so they are cleared before each run. The file dialog is handled by a callback
 * queued before the double-click that opens it.
 */
#include "droparea.h"
#include "modalwatcher.h"
#include "settingskeys.h"
#include "vorlan2resources.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The drop target as a user's file manager and mouse reach it: drags carry
// URL lists, and a double-click opens the file dialog.
class TestDropArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initVorlan2Resources(); }
    void init();
    void dragRules_data();
    void dragRules();
    void doubleClickPicksFromTheLastFile();
    void cancelledPickChangesNothing();

private:
    static QMimeData *urls(const QList<QUrl> &list);
    QString makeFile(const QString &name);

    // One directory serves the whole test object and is removed with it.
    QTemporaryDir dir;
};

// Qt Test calls this before every test function and every data row, so a path stored by one row
// cannot make the next one pass or fail.
void TestDropArea::init()
{
    QSettings().clear();
}

// The caller owns the result. An empty list gives plain text that looks like a path, so a target
// that parsed text instead of URLs would be caught.
QMimeData *TestDropArea::urls(const QList<QUrl> &list)
{
    auto *mime = new QMimeData;
    if (!list.isEmpty())
        mime->setUrls(list);
    else
        mime->setText(QStringLiteral("/tmp/fw.dfu"));
    return mime;
}

QString TestDropArea::makeFile(const QString &name)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    return file.fileName();
}

void TestDropArea::dragRules_data()
{
    QTest::addColumn<QList<QUrl>>("dragged");
    QTest::addColumn<bool>("taken");
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/tmp/firmware.dfu"));
    QTest::newRow("one local file") << QList<QUrl>{local} << true;
    QTest::newRow("two local files")
        << QList<QUrl>{local, QUrl::fromLocalFile(QStringLiteral("/tmp/other.dfu"))} << false;
    QTest::newRow("a remote file")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.com/firmware.dfu"))} << false;
    QTest::newRow("text, no URL") << QList<QUrl>{} << false;
}

// Drag enter decides whether the cursor says yes; a drop is judged again, so a
// drop that never saw its drag enter cannot slip through either.
void TestDropArea::dragRules()
{
    QFETCH(QList<QUrl>, dragged);
    QFETCH(bool, taken);
    DropArea area;
    QSignalSpy changed(&area, &DropArea::changed);
    // The events keep a bare pointer to this data. It is declared before them and so is destroyed
    // after them.
    QScopedPointer<QMimeData> mime(urls(dragged));

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.data(), Qt::LeftButton,
                          Qt::NoModifier);
    // sendEvent() delivers at once, so the verdict can be read on the next line.
    QCoreApplication::sendEvent(&area, &enter);
    QCOMPARE(enter.isAccepted(), taken);

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.data(), Qt::LeftButton, Qt::NoModifier);
    // The drop goes straight to the widget whatever the drag enter answered, which is how the
    // refused rows reach the second check.
    QCoreApplication::sendEvent(&area, &drop);
    QCOMPARE(drop.isAccepted(), taken);
    // Counted after both events: an accepted file is announced once in total, not once per event.
    QCOMPARE(changed.count(), taken ? 1 : 0);
    const QVariant stored = QSettings().value(QLatin1String(SettingsKeys::kDropAreaFile));
    if (taken) {
        QCOMPARE(changed.first().first().toString(), QStringLiteral("/tmp/firmware.dfu"));
        QCOMPARE(stored.toString(), QStringLiteral("/tmp/firmware.dfu"));
    } else {
        // An invalid value means the key was never written, which is stricter than finding an
        // empty path.
        QVERIFY(!stored.isValid());
    }
    QCOMPARE(area.text(), QStringLiteral("Drop firmware file<br>here"));
}

void TestDropArea::doubleClickPicksFromTheLastFile()
{
    const QString last = makeFile(QStringLiteral("last.dfu"));
    const QString next = makeFile(QStringLiteral("next.dfu"));
    // Stored before the area is created, as if left over from an earlier session.
    QSettings().setValue(QLatin1String(SettingsKeys::kDropAreaFile), last);
    DropArea area;
    area.show();
    QSignalSpy changed(&area, &DropArea::changed);
    ModalWatcher watcher;
    QString title;
    QStringList filters;
    QStringList preselected;
    // Queued first because the dialog opens and closes within the double-click. The callback
    // copies what it needs, since the dialog may be gone when the checks run. If another kind of
    // window appears, the title stays empty and the first comparison fails.
    watcher.queue([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        preselected = dialog->selectedFiles();
        // As the user types it: the dialog's own selection follows its
        // directory listing, which loads in the background.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(next);
        // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the cast
        // changes only the access and the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    QTest::mouseDClick(&area, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Select DFU File"));
    QCOMPARE(filters, QStringList{QStringLiteral("DFU Files (*.dfu)")});
    QCOMPARE(preselected, QStringList{last});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), next);
    QCOMPARE(QSettings().value(QLatin1String(SettingsKeys::kDropAreaFile)).toString(), next);
}

void TestDropArea::cancelledPickChangesNothing()
{
    DropArea area;
    area.show();
    QSignalSpy changed(&area, &DropArea::changed);
    ModalWatcher watcher;
    watcher.queue([](QWidget *w) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w))
            dialog->reject();
    });
    QTest::mouseDClick(&area, Qt::LeftButton);
    // Proves that the dialog did open; without this, the two checks below would also pass if the
    // double-click did nothing.
    QCOMPARE(watcher.shown(), QStringList{QStringLiteral("Select DFU File")});
    QCOMPARE(changed.count(), 0);
    QVERIFY(!QSettings().contains(QLatin1String(SettingsKeys::kDropAreaFile)));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestDropArea)
#include "tst_droparea.moc"
