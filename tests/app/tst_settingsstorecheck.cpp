/*
 * Compares the verdict of SettingsStoreCheck::isSafeToRead() on raw INI bytes with what QSettings
 * makes of the same bytes. The data rows come in two kinds: values that QSettings writes itself,
 * and text put into the file by hand. Both tests ask for the verdict first and then let Qt read
 * the value, so a row whose expectation is wrong about Qt fails as well. The rows share one
 * temporary directory, where each has a file named after its tag.
 */
#include "settingsstorecheck.h"

#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Whether Qt itself deserializes binary data for the key: anything but text
// (and the text-based forms) coming back means it did.
bool qtDeserializes(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
    // An invalid value, as QSettings returns for a key that is not there.
    case QMetaType::UnknownType:
        return false;
    case QMetaType::QVariantList: {
        const QVariantList items = value.toList();
        // List elements are converted one by one, so a single serialized element decides for the
        // list: in {1, map} the map makes this true.
        return std::any_of(items.cbegin(), items.cend(), qtDeserializes);
    }
    default:
        return true;
    }
}
} // namespace

// The check that keeps a settings store Qt would abort on from being read:
// Qt's own reading of each store text is the reference.
class TestSettingsStoreCheck : public QObject
{
    Q_OBJECT

private slots:
    void valuesWrittenByQt_data();
    void valuesWrittenByQt();
    void handWrittenValues_data();
    void handWrittenValues();

private:
    QTemporaryDir dir;
};

void TestSettingsStoreCheck::valuesWrittenByQt_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("safe");

    QTest::newRow("port") << QVariant(QStringLiteral("ttyACM0")) << true;
    // QSettings writes an int as plain digits, so it comes back as the string "9600".
    QTest::newRow("number") << QVariant(9600) << true;
    QTest::newRow("Cyrillic path with digits")
        << QVariant(QString::fromUtf8("/home/пётр/Документы2/a1")) << true;
    QTest::newRow("quotes, commas, backslashes")
        << QVariant(QStringLiteral("a \"b\", c\\d; e=f")) << true;
    // The writer doubles a leading @, which makes the reader take the rest as text.
    QTest::newRow("text that starts with @Variant(")
        << QVariant(QStringLiteral("@Variant(x)")) << true;
    // The literal is split so that the 1 stays a character of its own; "\01" would be one octal
    // escape.
    QTest::newRow("control characters") << QVariant(QStringLiteral("a\tb\nc\0"
                                                                   "1"))
                                        << true;
    QTest::newRow("string list") << QVariant(QStringList{"ru", "@Variant(", ""}) << true;
    // The length is given because the first byte is zero: 2 bytes plus the 9 of "@Variant(" make
    // 11.
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01@Variant(", 11)) << true;
    QTest::newRow("list holding a map")
        << QVariant(QVariantList{1, QVariantMap{{"a", 1}}}) << false;
    QTest::newRow("map") << QVariant(QVariantMap{{"a", 1}}) << false;
    // Qt marks this type with @DateTime( and not with @Variant(, so the check has to know both.
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7))) << false;
}

// What Qt writes for text and numbers is read; anything it serializes is not.
void TestSettingsStoreCheck::valuesWrittenByQt()
{
    QFETCH(QVariant, value);
    QFETCH(bool, safe);

    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".conf");
    {
        // The destructor at the end of this block writes the file; before that it may not be on
        // disk.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Port"), QStringLiteral("ttyACM0"));
        settings.setValue(QStringLiteral("UI/Language"), value);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QCOMPARE(SettingsStoreCheck::isSafeToRead(text), safe);
    // Read from a copy: the writing process keeps the values it wrote.
    const QString copy = path + QLatin1String(".copy");
    QVERIFY(file.copy(copy));
    QSettings settings(copy, QSettings::IniFormat);
    QCOMPARE(qtDeserializes(settings.value(QStringLiteral("UI/Language"))), !safe);
}

void TestSettingsStoreCheck::handWrittenValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("safe");

    // An int 5 in Qt's serialization: harmless here, only its form matters.
    const QByteArray five = "\\0\\0\\0\\x2\\0\\0\\0\\x5)";
    QTest::newRow("serialized") << "@Variant(" + five << false;
    QTest::newRow("after blanks") << "  @Variant(" + five << false;
    // 0x40 and octal 100 are both 64, the code of @, so the marker appears only after unescaping.
    QTest::newRow("hex-escaped @") << "\\x40Variant(" + five << false;
    QTest::newRow("hex escape with leading zeros") << "\\x000040Variant(" + five << false;
    QTest::newRow("octal-escaped @") << "\\100Variant(" + five << false;
    QTest::newRow("split by quotes") << "\"@Var\"\"iant(\"" + five << false;
    // Qt drops an unknown escape whole, backslash and letter, which joins "@Var" and "iant(".
    QTest::newRow("dropped escape inside") << "@Var\\qiant(" + five << false;
    QTest::newRow("continued line") << "@Vari\\\nant(" + five << false;
    QTest::newRow("blanks after a closing quote") << "\"@\"  Variant(" + five << false;
    QTest::newRow("second list element") << "ru, @Variant(" + five << false;
    // The quotes keep the comma from splitting the value, so it is one string that starts with
    // "ru".
    QTest::newRow("comma inside quotes") << "\"ru,@Variant(\"" + five << true;
    // Quoted blanks are kept, so the element starts with a blank and not with @; the unquoted ones
    // in "after blanks" are skipped.
    QTest::newRow("blanks inside quotes") << "ru,\"  @Variant(\"" + five << true;
    QTest::newRow("escaped leading @") << "@@Variant(" + five << true;
    QTest::newRow("quoted escaped leading @") << "\"@@Variant(\"" + five << true;
    QTest::newRow("plain") << QByteArray("ttyACM0") << true;
    QTest::newRow("empty") << QByteArray() << true;
}

// Forms Qt's writer never produces but its reader understands.
void TestSettingsStoreCheck::handWrittenValues()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, safe);

    const QByteArray text = "[General]\nPort=ttyACM0\n\n[UI]\nLanguage=" + value + "\n";
    QCOMPARE(SettingsStoreCheck::isSafeToRead(text), safe);
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".conf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    // Closing flushes the buffered bytes, so that QSettings finds the whole file.
    file.close();
    // No copy is needed here, as the file was not written through QSettings.
    QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(qtDeserializes(settings.value(QStringLiteral("UI/Language"))), !safe);
}

// A core application is enough for QSettings, so the test needs no display.
QTEST_GUILESS_MAIN(TestSettingsStoreCheck)
#include "tst_settingsstorecheck.moc"
