#pragma once

#include <QByteArray>
#include <QString>

// Qt reads the values of a settings file lazily, and a value written as
// "@Variant(...)" (or "@DateTime(...)") is deserialized from binary with the
// sizes that the bytes claim: a list claiming 2^30 entries makes Qt allocate
// for all of them and abort, on every start and before any window. This
// program stores only text and numbers, so such a value never comes from it.
// A store holding one is not read at all: it is set aside before the first
// settings object of the process looks at it.
class SettingsStoreCheck
{
public:
    // Far more than the few keys this program stores.
    static constexpr qint64 kMaxStoreBytes = 1024 * 1024;

    // True when Qt can read this INI text without deserializing binary data:
    // no value, once Qt has unescaped it, holds "@Variant(" or "@DateTime("
    // where a value or a list element may start.
    static bool isSafeToRead(const QByteArray &iniText);

    // The default store's file, when it is not a regular file, is larger than
    // kMaxStoreBytes or is not safe to read, is renamed to "<file>.corrupt"
    // (replacing an older one), so the run starts from defaults. Returns the
    // new name, or an empty string when the store was left as it was.
    static QString setAsideIfUnsafe();
};
