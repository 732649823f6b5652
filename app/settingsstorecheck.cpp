#include "settingsstorecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

void skipBlanks(const QByteArray &text, int *p)
{
    while (*p < text.size() && (text.at(*p) == ' ' || text.at(*p) == '\t'))
        ++*p;
}

// Takes one value apart from `p` (just past its "=") to the end of its line
// the way Qt's INI reader does, into its list elements (one when there is no
// unquoted comma): quotes dropped along with the blanks after a closing one,
// "\x.." and octal escapes turned into their character, the named escapes, a
// backslash before a line end continuing the value, and a backslash before
// any other character dropping both.
QStringList unescapeValue(const QByteArray &text, int *p)
{
    static const char named[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                    {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                    {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringList elements{QString()};
    bool quoted = false;
    skipBlanks(text, p);
    while (*p < text.size() && text.at(*p) != '\n' && text.at(*p) != '\r') {
        const char c = text.at((*p)++);
        if (c == '"') {
            quoted = !quoted;
            if (!quoted)
                skipBlanks(text, p);
            continue;
        }
        if (c == ',' && !quoted) {
            elements.append(QString());
            skipBlanks(text, p);
            continue;
        }
        if (c != '\\') {
            elements.last() += QLatin1Char(c);
            continue;
        }
        if (*p >= text.size())
            break;
        const char e = text.at((*p)++);
        const auto namedEscape = std::find_if(std::begin(named), std::end(named),
                                              [e](const char *pair) { return pair[0] == e; });
        quint32 code = 0;
        if (namedEscape != std::end(named)) {
            elements.last() += QLatin1Char((*namedEscape)[1]);
        } else if (e == 'x' && *p < text.size() && isHexDigit(text.at(*p))) {
            while (*p < text.size() && isHexDigit(text.at(*p)))
                code = (code << 4) + quint32(hexValue(text.at((*p)++)));
            elements.last() += QChar(ushort(code));
        } else if (e >= '0' && e <= '7') {
            code = quint32(e - '0');
            while (*p < text.size() && text.at(*p) >= '0' && text.at(*p) <= '7')
                code = (code << 3) + quint32(text.at((*p)++) - '0');
            elements.last() += QChar(ushort(code));
        } else if (e == '\n' || e == '\r') {
            // A continued line: the value goes on after the line end.
            if (*p < text.size() && (text.at(*p) == '\n' || text.at(*p) == '\r') &&
                text.at(*p) != e)
                ++*p;
        }
        // Any other escaped character is dropped together with its backslash.
    }
    return elements;
}

// Qt deserializes an element that starts with one of these (and ends with
// ")"; the check does not rely on that).
bool holdsBinaryValue(const QStringList &elements)
{
    return std::any_of(elements.cbegin(), elements.cend(), [](const QString &element) {
        return element.startsWith(QLatin1String("@Variant(")) ||
               element.startsWith(QLatin1String("@DateTime("));
    });
}
} // namespace

bool SettingsStoreCheck::isSafeToRead(const QByteArray &iniText)
{
    int i = 0;
    while (i < iniText.size()) {
        // A line without "=" (a section, a comment, a blank) holds no value.
        int p = i;
        while (p < iniText.size() && iniText.at(p) != '=' && iniText.at(p) != '\n' &&
               iniText.at(p) != '\r')
            ++p;
        if (p < iniText.size() && iniText.at(p) == '=') {
            ++p;
            if (holdsBinaryValue(unescapeValue(iniText, &p)))
                return false;
        }
        i = p + 1;
    }
    return true;
}

QString SettingsStoreCheck::setAsideIfUnsafe()
{
    // Constructing the settings object reads no value yet.
    const QString fileName = QSettings().fileName();
    const QFileInfo info(fileName);
    if (!info.exists())
        return QString();
    bool safe = false;
    if (info.isFile() && info.size() <= kMaxStoreBytes) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.read(kMaxStoreBytes + 1);
            safe = text.size() <= kMaxStoreBytes && isSafeToRead(text);
        }
    }
    if (safe)
        return QString();
    QString corrupt = fileName + QLatin1String(".corrupt");
    QFile::remove(corrupt);
    if (!QFile::rename(fileName, corrupt))
        return QString();
    return corrupt;
}
