/*
 * Answers the host's calls on the hidraw node: descriptor, device info and name queries come from
 * stored fields, while reports go to the bootloader model. handleIoctl() picks the branch, and
 * replies of the model pass through finish(), which turns their outcome into a return value and
 * errno and hands both to m_completions with the time the model gave. A request that is taken
 * returns true even when it ends in an error; false means that it was not taken at all.
 */
#include <umockdev.h>

#include "hidrawioctl.h"

#include "bootloaderdescriptors.h"
#include "bootloadermodel.h"
#include "deferredcompletions.h"
#include "labserver.h"

#include <mutex>
#include <cerrno>
#include <cstring>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>

namespace {
// The hidraw ioctl numbers; those with a length carry it in their size field.
constexpr unsigned long kRawDescriptorSize = 0x01;
constexpr unsigned long kRawDescriptor = 0x02;
constexpr unsigned long kRawInfo = 0x03;
constexpr unsigned long kRawName = 0x04;
constexpr unsigned long kRawPhys = 0x05;
constexpr unsigned long kRawUniq = 0x08;
constexpr unsigned long kSetFeature = 0x06;
constexpr unsigned long kGetFeature = 0x07;
constexpr unsigned long kGetInput = 0x0A;
// hidraw's limit for one report, its number included.
constexpr int kMaxReport = 4096 + 1;
} // namespace

HidrawIoctl::HidrawIoctl(BootloaderModel &model, DeferredCompletions &completions,
                         std::function<void(const BootloaderResponse &)> onResponse)
    : m_model(model), m_completions(completions),
      m_reportDescriptor(BootloaderDescriptors::hidReport()), m_onResponse(std::move(onResponse))
{
}

void HidrawIoctl::setIdentity(quint16 vendorId, quint16 productId)
{
    // Each store is atomic but the pair is not: a query between the two would see the new vendor
    // with the old product.
    m_vendorId = vendorId;
    m_productId = productId;
}

void HidrawIoctl::setNames(const QByteArray &name, const QByteArray &phys, const QByteArray &uniq)
{
    std::lock_guard<std::mutex> lock(m_namesMutex);
    m_name = name;
    m_phys = phys;
    m_uniq = uniq;
}

// For the text "abc" a length of 256 gives four bytes and the result 4; a length of 3 gives "abc"
// without its zero and the result 3. A length of 0 completes with 0 and never asks for the buffer.
bool HidrawIoctl::answerString(UMockdevIoctlClient *client, const QByteArray &text, int length)
{
    // As hidraw does: the text and its zero, cut to the buffer; the call
    // returns how many bytes it copied.
    QByteArray copied = text + '\0';
    copied.truncate(length);
    UMockdevIoctlData *data = copied.isEmpty() ? nullptr : argument(client, size_t(copied.size()));
    if (!copied.isEmpty() && !data) {
        fail(client, EFAULT);
        return true;
    }
    if (data)
        std::memcpy(data->data, copied.constData(), size_t(copied.size()));
    umockdev_ioctl_client_complete(client, copied.size(), 0);
    return true;
}

void HidrawIoctl::setOpenHandler(std::function<void()> handler)
{
    // No lock guards m_opened, which clientOpened() reads on umockdev's thread, so the handler has
    // to be in place before a host can open the node.
    m_opened = std::move(handler);
}

void HidrawIoctl::finish(UMockdevIoctlClient *client, const BootloaderResponse &response,
                         long result)
{
    // The given result counts only for a transfer that went through; a stalled one ends as -1 with
    // EPIPE and a vanished device as -1 with ENODEV.
    long value = result;
    int error = 0;
    if (response.outcome == BootloaderResponse::Outcome::Stalled) {
        value = -1;
        error = EPIPE;
    } else if (response.outcome == BootloaderResponse::Outcome::Gone) {
        value = -1;
        error = ENODEV;
    }
    m_completions.complete(client, value, error, response.doneAtMicros, LabServer::nowMicros());
    // Called for stalled and gone transfers too, and after the completion has been handed over.
    if (m_onResponse)
        m_onResponse(response);
}

bool HidrawIoctl::handleIoctl(UMockdevIoctlClient *client, unsigned long request)
{
    if (_IOC_TYPE(request) != 'H')
        return false;
    // Only the number is compared: the size field changes with the caller's buffer, so one name
    // query has many request values.
    switch (_IOC_NR(request)) {
    case kRawDescriptorSize: {
        const int size = int(m_reportDescriptor.size());
        answer(client, &size, sizeof size);
        return true;
    }
    case kRawDescriptor: {
        UMockdevIoctlData *data = argument(client, sizeof(hidraw_report_descriptor));
        if (!data) {
            fail(client, EFAULT);
            return true;
        }
        auto *descriptor = reinterpret_cast<hidraw_report_descriptor *>(data->data);
        // The caller states in the struct how much it wants: of a 60-byte descriptor, a size of
        // 4096 copies 60 bytes and a size of 16 copies 16.
        const size_t length = std::min<size_t>(descriptor->size, size_t(m_reportDescriptor.size()));
        std::memcpy(descriptor->value, m_reportDescriptor.constData(), length);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case kRawInfo: {
        // The struct's ids are signed, so 0x8000 goes out as -32768; the 16 bits stay the same.
        const hidraw_devinfo info{BUS_USB, __s16(m_vendorId.load()), __s16(m_productId.load())};
        answer(client, &info, sizeof info);
        return true;
    }
    case kRawName:
    case kRawPhys:
    case kRawUniq: {
        QByteArray text;
        {
            // The text is copied under the lock and answered after its release, so setNames()
            // never waits for a completion.
            std::lock_guard<std::mutex> lock(m_namesMutex);
            text = _IOC_NR(request) == kRawName   ? m_name
                   : _IOC_NR(request) == kRawPhys ? m_phys
                                                  : m_uniq;
        }
        return answerString(client, text, int(_IOC_SIZE(request)));
    }
    case kGetFeature:
    case kGetInput:
        return getReport(client, _IOC_NR(request) == kGetFeature, int(_IOC_SIZE(request)));
    case kSetFeature:
        return setFeature(client, int(_IOC_SIZE(request)));
    default:
        return false;
    }
}

bool HidrawIoctl::getReport(UMockdevIoctlClient *client, bool feature, int length)
{
    // A length of 0 leaves no room for the report number, so it ends in EINVAL without a look at
    // the argument.
    UMockdevIoctlData *data = length > 0 ? argument(client, size_t(length)) : nullptr;
    if (!data) {
        fail(client, EINVAL);
        return true;
    }
    // The caller names the report in the first byte.
    const int reportId = quint8(data->data[0]);
    const BootloaderResponse response = m_model.getReport(
        feature ? BootloaderModel::ReportType::Feature : BootloaderModel::ReportType::Input,
        reportId, length, LabServer::nowMicros());
    // The buffer was resolved for length bytes, so this copy needs a reply no longer than the
    // length passed to the model.
    std::memcpy(data->data, response.data.constData(), size_t(response.data.size()));
    finish(client, response, long(response.data.size()));
    return true;
}

bool HidrawIoctl::setFeature(UMockdevIoctlClient *client, int length)
{
    UMockdevIoctlData *data = length > 0 ? argument(client, size_t(length)) : nullptr;
    if (!data) {
        fail(client, EINVAL);
        return true;
    }
    const QByteArray report(reinterpret_cast<const char *>(data->data), length);
    // On success the host gets the full length back, the report number's byte included.
    finish(client, m_model.setFeature(report, LabServer::nowMicros()), length);
    return true;
}

bool HidrawIoctl::handleWrite(UMockdevIoctlClient *client)
{
    // For a write the argument holds the bytes themselves, so no pointer is resolved as for the
    // ioctls. Lengths from 1 to 4097 pass.
    UMockdevIoctlData *data = umockdev_ioctl_client_get_arg(client);
    if (data->data_len <= 0 || data->data_len > kMaxReport) {
        fail(client, EINVAL);
        return true;
    }
    const QByteArray report(reinterpret_cast<const char *>(data->data), data->data_len);
    finish(client, m_model.outputReport(report, LabServer::nowMicros()), data->data_len);
    return true;
}

void HidrawIoctl::clientOpened(UMockdevIoctlClient *)
{
    if (m_opened)
        m_opened();
}
