#include "dfustatus.h"

#include <QCoreApplication>
#include <iterator>

void registerDFUStatusMetaType()
{
    qRegisterMetaType<DFUStatus>("DFUStatus");
}

QString statusText(int code)
{
    // The record's own context: every worker and front end that reports a
    // bootloader error shows this one entry, and the core names none of them.
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("DFUStatus", "no error"),
        QT_TRANSLATE_NOOP("DFUStatus", "flash operation"),
        QT_TRANSLATE_NOOP("DFUStatus", "busy"),
        QT_TRANSLATE_NOOP("DFUStatus", "invalid address"),
        QT_TRANSLATE_NOOP("DFUStatus", "alignment error"),
        QT_TRANSLATE_NOOP("DFUStatus", "write to non-erased area"),
        QT_TRANSLATE_NOOP("DFUStatus", "read/write protected"),
        QT_TRANSLATE_NOOP("DFUStatus", "crc error"),
        QT_TRANSLATE_NOOP("DFUStatus", "overrun"),
    };
    static const char *const unknown = QT_TRANSLATE_NOOP("DFUStatus", "unknown error");
    const bool known = code >= 0 && code < int(std::size(texts));
    return QCoreApplication::translate("DFUStatus", known ? texts[code] : unknown);
}
