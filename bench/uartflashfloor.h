#pragma once

#include "uartmessage.h"

#include <QList>

// The least time the UART worker's flash can take for the exchanges it had:
// a host that spends no time of its own, sending each request the moment the
// protocol allows it. Every wait the protocol mandates runs in full (500 ms
// after the erase request, 100 ms before each status poll of an erase, 50 ms
// before each poll after a data block and before each further poll for a new
// write address); each frame takes its wire time, 10 bit times a byte, queued
// behind the last one on the host's line; a status reply comes the device's
// turnaround after its request has crossed, and takes its own wire time back.
// Waits and wire time overlap where they do on a real line: a data block
// crosses while the host waits before its first poll.
class UartFlashFloor
{
public:
    UartFlashFloor(int baud, int turnaroundMicros);

    // The frames the host sent during the flash, in order.
    void compute(const QList<UARTMessage> &frames);

    double floorMicros() const { return m_floor; }
    // The parts it is made of, each on its own.
    double waitMicros() const { return m_waits; }
    double wireMicros() const { return m_wire; }
    int dataBlocks() const { return m_dataBlocks; }
    int statusPolls() const { return m_polls; }

private:
    double m_byteMicros;
    int m_turnaround;
    double m_floor = 0;
    double m_waits = 0;
    double m_wire = 0;
    int m_dataBlocks = 0;
    int m_polls = 0;
};
