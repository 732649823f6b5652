/*
 * Writes the parts of a umockdev record that surround a USB device: the PCI host controller, the
 * root hub of a bus, and the attribute lines that devices and interfaces share. Everything goes
 * through attribute(), which takes care of escaping and line ends. missingParents() checks the
 * testbed and returns only the parents still to be added, and the two path functions fix where
 * they sit. No state is kept; the methods return text for the caller to join.
 */
#include "usbhostrecord.h"

#include "labtestbed.h"

namespace {
// As umockdev-record escapes an attribute's text.
QByteArray escaped(const QByteArray &text)
{
    // Backslashes have to be doubled first: the other way round, the backslash that stands for a
    // line break would be doubled as well.
    return QByteArray(text).replace('\\', "\\\\").replace('\n', "\\n");
}

// Pads but never cuts: 7 becomes 007, while 1000 stays as it is.
QByteArray threeDigits(int number)
{
    return QByteArray::number(number).rightJustified(3, '0');
}
} // namespace

QByteArray UsbHostRecord::attribute(const char *name, const QByteArray &value)
{
    // The escaped line break belongs to the value and is added after escaping, so that it is not
    // escaped twice; the real one ends the record line. An empty value still gives a line, as for
    // "configuration".
    return "A: " + QByteArray(name) + '=' + escaped(value) + "\\n\n";
}

QByteArray UsbHostRecord::deviceAttributes(int port, int interfaces)
{
    // The interface count is padded with a blank to two characters, so 1 is written as " 1", the
    // way sysfs shows it.
    return attribute("bDeviceSubClass", "00") + attribute("bDeviceProtocol", "00") +
           attribute("bMaxPacketSize0", "64") + attribute("bNumConfigurations", "1") +
           attribute("bConfigurationValue", "1") +
           attribute("bNumInterfaces", QByteArray::number(interfaces).rightJustified(2, ' ')) +
           attribute("bmAttributes", "80") + attribute("bMaxPower", "100mA") +
           attribute("configuration", QByteArray()) + attribute("maxchild", "0") +
           attribute("version", " 2.00") + attribute("devpath", QByteArray::number(port)) +
           attribute("rx_lanes", "1") + attribute("tx_lanes", "1") + attribute("speed", "12");
}

// A triple of "020201" is split into class 02, subclass 02 and protocol 01. The driver link climbs
// six levels from the interface's folder to /sys, so it fits only devices plugged straight into a
// root hub. No blank line is added at the end: the caller closes the record.
QByteArray UsbHostRecord::interfaceAttributes(int number, const QByteArray &classTriple,
                                              const QByteArray &driver)
{
    QByteArray text =
        attribute("bInterfaceNumber", QByteArray::number(number).rightJustified(2, '0')) +
        attribute("bAlternateSetting", " 0") + attribute("bInterfaceClass", classTriple.mid(0, 2)) +
        attribute("bInterfaceSubClass", classTriple.mid(2, 2)) +
        attribute("bInterfaceProtocol", classTriple.mid(4, 2)) + attribute("bNumEndpoints", "01");
    // Below /sys/devices/pci0000:00/0000:00:14.0/usbB/B-P/B-P:1.N.
    if (!driver.isEmpty())
        text += "L: driver=../../../../../../bus/usb/drivers/" + driver + '\n';
    return text;
}

QString UsbHostRecord::controllerPath()
{
    // UsbSerialRecord::usbPath() spells out the same path, and the relative driver links count its
    // levels, so all of them must change together.
    return QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0");
}

QString UsbHostRecord::rootHubPath(int bus)
{
    return controllerPath() + QStringLiteral("/usb%1").arg(bus);
}

QByteArray UsbHostRecord::missingParents(const LabTestbed &bed, int bus)
{
    QByteArray text;
    // A folder made for an earlier device's path can no longer become a
    // device: the controller comes with the first device plugged in.
    if (!bed.hasDevice(controllerPath()))
        text += controller();
    // Comes after the controller, since a parent has to exist before its child. A device on a
    // second bus adds only that bus's hub, and with both present the text stays empty.
    if (!bed.hasDevice(rootHubPath(bus)))
        text += rootHub(bus);
    return text;
}

// Paths in a record leave out /sys, hence the cut of four characters. The blank line at the end
// closes the device's record.
QByteArray UsbHostRecord::controller()
{
    // The root hubs' driver is their controller's.
    return "P: " + controllerPath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=pci\nE: DRIVER=xhci_hcd\nE: PCI_CLASS=C0330\n" +
           attribute("class", "0x0c0330") + attribute("vendor", "0x8086") +
           attribute("device", "0xa12f") + "L: driver=../../../bus/pci/drivers/xhci_hcd\n\n";
}

QByteArray UsbHostRecord::rootHub(int bus)
{
    // A USB 2.0 root hub with four ports, as Linux shows it; no device node
    // (nobody here opens it).
    const QByteArray number = QByteArray::number(bus);
    const QByteArray descriptors = "12010002090001406b1d02001505030201"
                                   "01"
                                   "09021900010100e000"
                                   "090400000109000000"
                                   "0705810304000c";
    const QByteArray path = rootHubPath(bus).mid(4).toLatin1();
    // Two records follow, the hub and its interface; for bus 1 the latter is usb1/1-0:1.0. BUSNUM
    // is padded to 001 while the busnum attribute is a plain 1, and PRODUCT repeats the three ids
    // without leading zeros, so 0002 and 0515 become 2 and 515.
    return "P: " + path + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=" +
           threeDigits(bus) + "\nE: DEVNUM=001\nE: PRODUCT=1d6b/2/515\n" +
           attribute("idVendor", "1d6b") + attribute("idProduct", "0002") +
           attribute("bcdDevice", "0515") + attribute("bDeviceClass", "09") +
           attribute("bDeviceSubClass", "00") + attribute("bDeviceProtocol", "01") +
           attribute("bMaxPacketSize0", "64") + attribute("bNumConfigurations", "1") +
           attribute("bConfigurationValue", "1") + attribute("bNumInterfaces", " 1") +
           attribute("bmAttributes", "e0") + attribute("bMaxPower", "0mA") +
           attribute("configuration", QByteArray()) + attribute("maxchild", "4") +
           attribute("version", " 2.00") + attribute("devpath", "0") + attribute("rx_lanes", "1") +
           attribute("tx_lanes", "1") + attribute("manufacturer", "Linux xhci-hcd") +
           attribute("product", "xHCI Host Controller") + attribute("serial", "0000:00:14.0") +
           attribute("busnum", number) + attribute("devnum", "1") + attribute("speed", "480") +
           "H: descriptors=" + descriptors + "\nL: driver=../../../../bus/usb/drivers/usb\n\n" +
           "P: " + path + '/' + number +
           "-0:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=hub\n"
           "E: INTERFACE=9/0/0\n" +
           attribute("bInterfaceNumber", "00") + attribute("bAlternateSetting", " 0") +
           attribute("bInterfaceClass", "09") + attribute("bInterfaceSubClass", "00") +
           attribute("bInterfaceProtocol", "00") + attribute("bNumEndpoints", "01") +
           "L: driver=../../../../../bus/usb/drivers/hub\n\n";
}
