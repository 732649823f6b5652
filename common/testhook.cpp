#include "testhook.h"

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>

int TestHook::milliseconds(const char *name, int minMs, int maxMs)
{
    const QByteArray value = qgetenv(name);
    // Digits alone (no sign, no spaces), and few enough to stay an int.
    if (value.isEmpty() || value.size() > 9 ||
        !std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const int ms = value.toInt();
    return ms >= minMs && ms <= maxMs ? ms : -1;
}
