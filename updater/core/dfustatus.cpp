#include "dfustatus.h"

#include <QCoreApplication>
#include <iterator>

void registerDFUStatusMetaType()
{
    qRegisterMetaType<DFUStatus>("DFUStatus");
}

QString statusText(int code)
{
    // The worker's context, so one catalogue entry serves every worker that
    // reports a bootloader error; the core itself stays free of QObject.
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("zarada_worker", "no error"),
        QT_TRANSLATE_NOOP("zarada_worker", "flash operation"),
        QT_TRANSLATE_NOOP("zarada_worker", "busy"),
        QT_TRANSLATE_NOOP("zarada_worker", "invalid address"),
        QT_TRANSLATE_NOOP("zarada_worker", "alignment error"),
        QT_TRANSLATE_NOOP("zarada_worker", "write to non-erased area"),
        QT_TRANSLATE_NOOP("zarada_worker", "read/write protected"),
        QT_TRANSLATE_NOOP("zarada_worker", "crc error"),
        QT_TRANSLATE_NOOP("zarada_worker", "overrun"),
    };
    static const char *const unknown = QT_TRANSLATE_NOOP("zarada_worker", "unknown error");
    const bool known = code >= 0 && code < int(std::size(texts));
    return QCoreApplication::translate("zarada_worker", known ? texts[code] : unknown);
}
