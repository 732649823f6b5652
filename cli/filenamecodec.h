#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// UTF-8 that keeps every byte: a byte that is no part of valid UTF-8 becomes
// one of the lone surrogates U+DC80 to U+DCFF, and turns back into the same
// byte on the way out. File names that are not UTF-8 (an old archive, another
// system's encoding) so pass through the command line unchanged, where Qt's
// own UTF-8 would replace the byte by U+FFFD and so read or write a different
// file. Qt decodes the command line and encodes file names with its own UTF-8
// (Qt 6 offers no way to change that), so the tool reads its arguments here
// and hands Qt a name that holds such bytes only through pathForQt() or a
// SaveTarget.
class FileNameCodec
{
public:
    static QString decode(const QByteArray &bytes);
    static QByteArray encode(const QString &text);

    // The program's arguments: decoded here when the system's file names are
    // UTF-8 (the locale's character set; the only encoding that loses
    // bytes), else as Qt decodes them.
    static QStringList arguments(int argc, char **argv);

    // False when `name` holds bytes that are not UTF-8: Qt's file classes
    // would look for another file.
    static bool isPlain(const QString &name);

    // A path by which Qt's file classes read and inspect the file `name`
    // names: the name itself when it is plain, else the path under
    // /proc/self/fd of a descriptor that holds the file (kept to the end of
    // the process). A name that leads nowhere is returned as it is, and Qt
    // finds nothing there either.
    static QString pathForQt(const QString &name);
};
