#pragma once

#include <QString>
#include <QtGlobal>

class LabTestbed;

// One device that the lab can put on the emulated bus and take off it again.
// The lab calls every member with its serving lock held, plug()/unplug() from
// any thread, serve() from its serving thread.
class EmulatedDevice
{
public:
    virtual ~EmulatedDevice() = default;

    // The /dev name, e.g. "ttyACM0".
    virtual QString nodeName() const = 0;
    virtual bool isPlugged() const = 0;
    virtual bool plug(LabTestbed &bed, QString *error) = 0;
    virtual void unplug() = 0;

    // The descriptor whose input wakes serve(), or -1.
    virtual int pollFd() const = 0;
    // Takes the host's input without blocking and sends what is due; returns
    // the steady-clock time (microseconds) at which it wants to run again, or -1.
    virtual qint64 serve(qint64 nowMicros) = 0;
};
