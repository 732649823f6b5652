#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the lab writes into the testbed for a USB serial device, in
// umockdev-record's text form: the USB device, its interface and the tty,
// each with the udev properties Qt reads for its port list (vendor, model,
// manufacturer, description, serial number). The device sits at port
// <minor + 1> of its USB bus, the minor being the number that ends the node
// name, so that ttyACM0 and ttyACM1 do not share a path.
struct UsbSerialRecord
{
    QByteArray vendorId;  // four hexadecimal digits
    QByteArray productId; // four hexadecimal digits
    QByteArray manufacturer;
    QByteArray product;
    QByteArray serial;
    QByteArray driver; // of the interface: "cdc_acm", "ftdi_sio"
    // bInterfaceClass, bInterfaceSubClass and bInterfaceProtocol: six
    // hexadecimal digits, e.g. "020201".
    QByteArray interfaceClass;
    int bus = 1;
    int major = 0;
    QString nodeName; // "ttyACM0"
    // USB serial converters put the tty below a port device named like it;
    // CDC-ACM puts it directly below the interface.
    bool portDevice = false;

    int minor() const;
    QString devNode() const { return QStringLiteral("/dev/") + nodeName; }
    // Below /sys, parents first.
    QString usbPath() const;
    QString interfacePath() const;
    QString ttyPath() const;
    QStringList sysPaths() const { return {usbPath(), interfacePath(), ttyPath()}; }
    // "major:minor", as /dev/<node> is tied to the device.
    QString majorMinor() const;

    QByteArray text() const;
};
