#pragma once

#include <QByteArray>
#include <QMetaType>
#include <cstdint>

// One RS-485 frame's address and payload: the destination of a frame the host
// sends, the device that answered in one it receives.
struct UARTMessage
{
    // The address that reaches every device on the bus.
    static constexpr uint8_t kBroadcast = 255;

    uint8_t address = kBroadcast;
    QByteArray payload;

    // Address 255 with an empty payload stands for "no message": what an empty
    // queue hands out.
    bool isNone() const { return address == kBroadcast && payload.isEmpty(); }

    bool operator==(const UARTMessage &other) const
    {
        return address == other.address && payload == other.payload;
    }
    bool operator!=(const UARTMessage &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(UARTMessage)
