/*
 * Turns the description of a USB serial device into record text for its three nested sysfs
 * entries: USB device, interface and tty. The number at the end of the node name drives it all, as
 * minor() feeds the port, the paths and the device numbers. The host controller and root hub above
 * are not included; UsbHostRecord::missingParents() supplies them.
 */
#include "usbserialrecord.h"

#include "usbhostrecord.h"

#include <QRegularExpression>

int UsbSerialRecord::minor() const
{
    // ttyACM12 gives 12, and a name without digits at its end counts as 0.
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch match = digits.match(nodeName);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// USB ports count from 1, hence the added one: on bus 1, ttyACM0 sits at usb1/1-1 and ttyACM3 at
// usb1/1-4.
QString UsbSerialRecord::usbPath() const
{
    return QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb%1/%1-%2")
        .arg(bus)
        .arg(minor() + 1);
}

QString UsbSerialRecord::interfacePath() const
{
    return usbPath() + QStringLiteral("/%1-%2:1.0").arg(bus).arg(minor() + 1);
}

// With a port device the node name appears twice, as in 1-1:1.0/ttyUSB0/tty/ttyUSB0; without one
// the path is 1-1:1.0/tty/ttyACM0.
QString UsbSerialRecord::ttyPath() const
{
    const QString parent =
        portDevice ? interfacePath() + QLatin1Char('/') + nodeName : interfacePath();
    return parent + QStringLiteral("/tty/") + nodeName;
}

QString UsbSerialRecord::majorMinor() const
{
    return QStringLiteral("%1:%2").arg(major).arg(minor());
}

QByteArray UsbSerialRecord::text() const
{
    const QByteArray identity = "E: ID_VENDOR_ID=" + vendorId + "\nE: ID_MODEL_ID=" + productId +
                                "\nE: ID_VENDOR=" + manufacturer + "\nE: ID_MODEL=" + product +
                                "\nE: ID_SERIAL_SHORT=" + serial +
                                "\nE: ID_SERIAL=" + manufacturer + '_' + product + '_' + serial +
                                "\nE: ID_USB_DRIVER=" + driver + '\n';
    const QByteArray number = QByteArray::number(minor());
    using H = UsbHostRecord;
    // Blank lines part the three records, parents first. devnum starts at 2 because the root hub
    // is device 1 on its bus.
    return "P: " + usbPath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" + identity +
           H::attribute("idVendor", vendorId) + H::attribute("idProduct", productId) +
           H::attribute("bcdDevice", "0100") + H::attribute("bDeviceClass", "00") +
           H::deviceAttributes(minor() + 1, 1) + H::attribute("manufacturer", manufacturer) +
           H::attribute("product", product) + H::attribute("serial", serial) +
           H::attribute("busnum", QByteArray::number(bus)) +
           H::attribute("devnum", QByteArray::number(minor() + 2)) + '\n' +
           "P: " + interfacePath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=" + driver + '\n' +
           H::interfaceAttributes(0, interfaceClass, driver) + '\n' +
           "P: " + ttyPath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=tty\nE: DEVNAME=" + devNode().toLatin1() +
           "\nE: MAJOR=" + QByteArray::number(major) + "\nE: MINOR=" + number + '\n' + identity +
           "A: dev=" + QByteArray::number(major) + ':' + number + "\\n\n";
}
