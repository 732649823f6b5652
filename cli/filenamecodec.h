#pragma once

#include <QTextCodec>

// UTF-8 that keeps every byte: a byte that is no part of valid UTF-8 becomes
// one of the lone surrogates U+DC80 to U+DCFF, and turns back into the same
// byte on the way out. Installed as the locale's codec, it lets file names
// that are not UTF-8 (an old archive, another system's encoding) pass
// through the command line and QFile unchanged, where Qt's own UTF-8 would
// replace the byte by U+FFFD and so read or write a different file.
class FileNameCodec : public QTextCodec
{
public:
    // Makes it the locale's codec when that is UTF-8, the only encoding that
    // loses bytes; Qt owns the codec from then on.
    static void installIfUtf8();

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length,
                                  ConverterState *state) const override;
};
