#include "usbserialrecord.h"

#include <QRegularExpression>

int UsbSerialRecord::minor() const
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch match = digits.match(nodeName);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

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
    return "P: " + usbPath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" + identity +
           "A: idVendor=" + vendorId + "\nA: idProduct=" + productId +
           "\nA: manufacturer=" + manufacturer + "\nA: product=" + product +
           "\nA: serial=" + serial + "\nA: busnum=" + QByteArray::number(bus) +
           "\\n\nA: devnum=" + QByteArray::number(minor() + 2) + "\\n\nA: speed=12\\n\n\n" +
           "P: " + interfacePath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=" + driver +
           "\nA: bInterfaceClass=" + interfaceClass.mid(0, 2) +
           "\nA: bInterfaceSubClass=" + interfaceClass.mid(2, 2) +
           "\nA: bInterfaceProtocol=" + interfaceClass.mid(4, 2) + "\n\n" +
           "P: " + ttyPath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=tty\nE: DEVNAME=" + devNode().toLatin1() +
           "\nE: MAJOR=" + QByteArray::number(major) + "\nE: MINOR=" + number + '\n' + identity +
           "A: dev=" + QByteArray::number(major) + ':' + number + "\\n\n";
}
