#pragma once

#include <QMetaType>
#include <QString>

// What a bootloader reports about itself in one status exchange, whatever the
// transport. The address is relative to the start of the application area.
struct DFUStatus
{
    // State flag bits. Bits 0 and 1 mean the bootloader is still working on the
    // last request; bit 4 marks it busy with something of its own, which only
    // the idle check before a command cares about.
    static constexpr quint8 kErasing = 0x01;
    static constexpr quint8 kProgramming = 0x02;
    static constexpr quint8 kBusy = 0x10;
    static constexpr quint8 kNotIdleMask = kErasing | kProgramming | kBusy;

    quint8 flags = 0;
    quint8 errorCode = 0; // 0 = no error, see statusText()
    quint32 address = 0;
    quint32 space = 0; // bytes available for a firmware image
    quint32 boardId = 0;

    bool operator==(const DFUStatus &o) const
    {
        return flags == o.flags && errorCode == o.errorCode && address == o.address &&
               space == o.space && boardId == o.boardId;
    }
    bool operator!=(const DFUStatus &o) const { return !(*this == o); }
};
Q_DECLARE_METATYPE(DFUStatus)

// Registers the record under the name "DFUStatus" so that it crosses threads
// inside a QVariant and in queued signals. Safe to call more than once.
void registerDFUStatusMetaType();

// The translated text of a bootloader error code; codes the bootloader does not
// define read "unknown error".
QString statusText(int code);
