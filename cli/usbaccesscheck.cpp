/*
 * Checks whether the bootloader's USB nodes can be opened and words the remedy when they cannot.
 * udevRule() compares the installed rules file with the embedded one, while bootloaderNodes()
 * finds the nodes of connected bootloaders through sysfs and tests the access to each. Their fixes
 * share installRulesCommand(), which nodeFix() gives when no group could help. One bootloader can
 * yield two findings, for its hidraw node and for its node under /dev/bus/usb.
 */
#include "usbaccesscheck.h"

#include "deviceids.h"
#include "hidnodeaccess.h"
#include "invokinguser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char kRulesResource[] = ":/unix/99-tessel-hid.rules";
// Installed below 73-seat-late.rules, which turns the uaccess tag into the
// desktop user's access: a rule read after it tags the node too late.
const char kRulesFileName[] = "70-tessel-hid.rules";
// sysfs attribute files are a few bytes; anything longer is not one.
constexpr qint64 kMaxAttributeBytes = 64;

// An attribute that is absent or unreadable gives a null string, which also fails toInt().
// Trimming removes the newline that sysfs puts at the end.
QString attribute(const QString &device, const char *name)
{
    QFile file(device + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.read(kMaxAttributeBytes)).trimmed();
}

QString reloadCommand()
{
    return QStringLiteral("sudo udevadm control --reload-rules && sudo udevadm trigger");
}
} // namespace

QStringList UsbAccessCheck::rulesFolders()
{
    // Order matters, as udevRule() stops at the first folder that has a readable copy. The folder
    // set at build time comes first, and removeDuplicates() keeps the first of equal paths.
    QStringList folders{QStringLiteral(VORLAN2_UDEV_RULES_DIR), QStringLiteral("/etc/udev/rules.d"),
                        QStringLiteral("/usr/lib/udev/rules.d"),
                        QStringLiteral("/lib/udev/rules.d")};
    folders.removeDuplicates();
    return folders;
}

QString UsbAccessCheck::rulesFileName()
{
    return QString::fromLatin1(kRulesFileName);
}

QString UsbAccessCheck::rulesResource()
{
    return QString::fromLatin1(kRulesResource);
}

QString UsbAccessCheck::installRulesCommand()
{
    // tee runs under sudo because a plain > redirection would be opened by the user's own shell,
    // without root's rights. The && makes udev reload only after tee has succeeded.
    return QStringLiteral("vorlan2-cli doctor --print-rules | sudo tee /etc/udev/rules.d/%1 "
                          ">/dev/null && %2")
        .arg(rulesFileName(), reloadCommand());
}

QString UsbAccessCheck::nodeFix(const SerialAccessDiagnosis::NodeFacts &facts,
                                const QString &userName)
{
    // The same conditions as in SerialAccessCheck::groupFinding(): a named group, not root's, with
    // read and write access.
    const bool joinable = facts.groupCanReadWrite && !facts.groupIsRoot &&
                          !facts.groupName.isEmpty() && facts.groupName != QLatin1String("root");
    if (!joinable) {
        // Without the rule the node is root's alone; no group helps.
        return installRulesCommand() + QStringLiteral("  (") +
               tr("it gives the nodes to the desktop's user and the group plugdev") +
               QLatin1Char(')');
    }
    // Already in a group that may use the node and still refused, so joining a group or logging in
    // again is no remedy.
    if (facts.inSessionGroups)
        return tr("Check the system's security settings for USB devices.");
    if (facts.inGroupDatabase)
        return tr("log out and log in again");
    return QStringLiteral("sudo usermod -aG %1 %2  (%3)")
        .arg(facts.groupName, userName, tr("then log in again"));
}

DoctorCheck UsbAccessCheck::udevRule()
{
    DoctorCheck check;
    check.id = QStringLiteral("udev-rule");
    QFile embedded{QString::fromLatin1(kRulesResource)};
    embedded.open(QIODevice::ReadOnly);
    // Its size bounds the read below, which asks for one byte more: with 200 bytes expected, a
    // longer file returns 201 and compares unequal even if it begins with the same text.
    const QByteArray expected = embedded.readAll();
    for (const QString &folder : rulesFolders()) {
        const QString path = QDir(folder).filePath(rulesFileName());
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        check.subject = path;
        // A rules file is small; a huge one is not ours.
        if (file.read(expected.size() + 1) == expected) {
            check.detail = tr("The udev rule for the bootloaders is installed.");
            return check;
        }
        // The first readable copy decides, so a matching one in a later folder is not looked for.
        check.ok = false;
        check.detail = tr("The udev rule differs from the one of this version.");
        check.fix = installRulesCommand();
        return check;
    }
    check.ok = false;
    check.subject = rulesFileName();
    check.detail = tr("The udev rule for the bootloaders is not installed: without it only root "
                      "may flash them.");
    check.fix = installRulesCommand();
    return check;
}

QList<DoctorCheck> UsbAccessCheck::bootloaderNodes(const InvokingUser *user)
{
    QList<DoctorCheck> checks;
    const auto nodeCheck = [&checks, user](const QString &id, const QString &node) {
        DoctorCheck check;
        check.id = id;
        check.subject = node;
        // Asked for the invoking user when there is one, as the process itself may be root and
        // could open nodes that user cannot.
        check.ok = user ? user->mayOpen(node) : !HIDNodeAccess::isDenied(node);
        check.detail = check.ok ? tr("A bootloader's node; this user may open it.")
                                : tr("A bootloader's node; this user may not open it.");
        if (!check.ok)
            check.fix = user ? nodeFix(user->inspect(node), user->name())
                             : nodeFix(SerialAccessDiagnosis::inspect(node));
        checks.append(check);
    };

    // By USB identifiers from sysfs rather than hidapi's list: the product
    // strings need an opened device on some systems, the identifiers never.
    const QDir hidraw(QStringLiteral("/sys/class/hidraw"));
    const QString vendor = QString::fromLatin1(DeviceIds::kVendorIdHex);
    const QString product = QString::fromLatin1(DeviceIds::kBootloaderProductIdHex);
    // The device entry is a symbolic link: canonicalFilePath() follows it before taking the two
    // steps up, so they lead through the device tree and not back to the class folder.
    for (const QString &name : hidraw.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // hidrawN/device is the HID device; its USB device is two levels up.
        const QString usbDevice =
            QFileInfo(hidraw.filePath(name) + QStringLiteral("/device/../..")).canonicalFilePath();
        if (attribute(usbDevice, "idVendor") == vendor &&
            attribute(usbDevice, "idProduct") == product)
            nodeCheck(QStringLiteral("hidraw"), QStringLiteral("/dev/") + name);
    }
    const QDir usb(QStringLiteral("/sys/bus/usb/devices"));
    for (const QString &name : usb.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString device = usb.filePath(name);
        if (attribute(device, "idVendor") != vendor || attribute(device, "idProduct") != product)
            continue;
        bool busOk = false;
        bool devOk = false;
        const int bus = attribute(device, "busnum").toInt(&busOk);
        const int address = attribute(device, "devnum").toInt(&devOk);
        // The node path has three digits for each number: bus 1 and device 12 give
        // /dev/bus/usb/001/012. A value that is no number, below 1 or above 999 gives no finding.
        if (busOk && devOk && bus > 0 && bus < 1000 && address > 0 && address < 1000)
            nodeCheck(QStringLiteral("usb-node"), QStringLiteral("/dev/bus/usb/%1/%2")
                                                      .arg(bus, 3, 10, QLatin1Char('0'))
                                                      .arg(address, 3, 10, QLatin1Char('0')));
    }
    return checks;
}
