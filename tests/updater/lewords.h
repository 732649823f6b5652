#pragma once

#include <QByteArray>
#include <initializer_list>

// Little-endian 32-bit words written out by hand, so that the tests state the
// byte layouts independently of the codecs under test.
inline QByteArray leWords(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values) {
        for (int i = 0; i < 4; ++i)
            out += char(v >> (8 * i));
    }
    return out;
}
