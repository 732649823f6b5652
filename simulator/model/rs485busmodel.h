#pragma once

#include "uartbootloadermodel.h"
#include "uartframereceiver.h"
#include "uartmessage.h"

#include <QByteArray>
#include <QList>
#include <mutex>
#include <functional>
#include <memory>
#include <vector>

// The RS-485 bus behind a USB serial adapter: the UART bootloaders on it and
// the line between them and the host. A byte takes 10 bit times on the wire
// (start bit, 8 data bits, stop bit), both ways: a request reaches the devices
// when its last byte has crossed, and a reply reaches the host when its own
// has. The devices listen at the bus's rate only; bytes the host sends at
// another rate arrive as noise and are lost. Devices that talk at once
// collide: the host gets the overlapping bytes ANDed, as the bus's dominant
// zero bits would leave them, and their checksums no longer match.
// Not modelled: the host talking over a device (it never does), and the USB
// latency of the adapter.
//
// The adapter calls the line members with the lab's lock held; tests
// configure and inspect from their own thread. Every member is thread-safe.
class Rs485BusModel
{
public:
    static constexpr int kDefaultBaud = 115200;
    static constexpr int kBitsPerByte = 10;
    // The longest request a bootloader takes: the data command and 248 bytes.
    static constexpr int kLongestRequest = 249;

    Rs485BusModel();
    ~Rs485BusModel();
    Rs485BusModel(const Rs485BusModel &) = delete;
    Rs485BusModel &operator=(const Rs485BusModel &) = delete;

    // A bootloader at the address, owned by the bus. Two at one address both
    // answer, and collide.
    UartBootloaderModel &addBootloader(quint8 address);
    // The first bootloader at the address, or null.
    UartBootloaderModel *bootloader(quint8 address) const;
    QList<UartBootloaderModel *> bootloaders() const;
    // "[ADDR/]FAULT": a UartBootloaderFault for the devices at ADDR, or for
    // every device without it; for example "5/silent:status@2". False with
    // *error when the text does not parse or no device has the address.
    bool injectFault(const QString &text, QString *error);

    // The rate the devices are set up for.
    void setBaud(int baud);
    int baud() const;
    // The wire time of n bytes at the bus's rate, in microseconds.
    double wireMicros(qint64 bytes) const;

    // Bytes the host wrote, read by the adapter at nowMicros; hostBaud is the
    // rate of the host's port (0 or less: unknown, taken as the bus's).
    void fromHost(const QByteArray &bytes, qint64 nowMicros, int hostBaud);
    // What has crossed the wire towards the host by nowMicros.
    QByteArray toHost(qint64 nowMicros);
    // When the next bytes for the host will have crossed, or -1.
    qint64 nextToHostMicros() const;
    // The adapter left the computer: whatever was on its way is lost.
    void resetLine();

    // Every good frame the host sent, in order (the sync pattern is not one).
    QList<UARTMessage> hostFrames() const;
    // Bytes that crossed the wire so far, host to devices and back.
    qint64 bytesFromHost() const;
    qint64 bytesToHost() const;
    // Host bytes sent at a rate the devices do not listen at.
    qint64 garbledBytes() const;
    int collisions() const;
    void clearTraffic();

    // Told a short text about every frame on the bus, on the caller's thread.
    void setTraceObserver(std::function<void(const QByteArray &)> observer);

private:
    struct Transmission
    {
        double startMicros = 0;
        QByteArray bytes;
    };

    void dispatch(const UARTMessage &frame, qint64 atMicros);
    void transmit(const UartBootloaderModel::Reply &reply);
    void putOnWire(double startMicros, const QByteArray &bytes);
    double endOf(const Transmission &t) const;
    double byteMicros() const;
    void trace(const QByteArray &text) const;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<UartBootloaderModel>> m_devices;
    int m_baud = kDefaultBaud;
    UARTFrameReceiver m_receiver{kLongestRequest};
    double m_hostLineFreeAt = 0;
    // Replies on their way to the host, by start time.
    std::vector<Transmission> m_onWire;

    QList<UARTMessage> m_hostFrames;
    qint64 m_bytesFromHost = 0;
    qint64 m_bytesToHost = 0;
    qint64 m_garbled = 0;
    int m_collisions = 0;
    std::function<void(const QByteArray &)> m_trace;
};
