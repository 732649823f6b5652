#pragma once

#include <QByteArray>
#include <QString>

class LabTestbed;

// What a Linux machine shows above and around every USB device, in
// umockdev-record's text form, so that tools which walk sysfs themselves
// (lsusb, lsusb -t, libusb) read the lab's devices as real ones: the host
// controller, one root hub per bus, and sysfs attributes written as the
// kernel writes them, each ending with a newline.
class UsbHostRecord
{
public:
    // One attribute line: "A: name=value\n" with the value's newline.
    static QByteArray attribute(const char *name, const QByteArray &value);
    // The attributes of a USB device that the device record does not vary:
    // one configuration, bus-powered, full speed, at port `port`.
    static QByteArray deviceAttributes(int port, int interfaces);
    // An interface's attributes; classTriple is six hexadecimal digits
    // (class, subclass, protocol); driver empty when none is bound.
    static QByteArray interfaceAttributes(int number, const QByteArray &classTriple,
                                          const QByteArray &driver);

    static QString controllerPath();
    static QString rootHubPath(int bus);
    // The controller and the bus's root hub, those of them the testbed does
    // not hold yet: to be added ahead of a device on that bus.
    static QByteArray missingParents(const LabTestbed &bed, int bus);

private:
    static QByteArray controller();
    static QByteArray rootHub(int bus);
};
