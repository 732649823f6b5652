#pragma once

#include "deviceioctl.h"

#include <QByteArray>
#include <mutex>
#include <atomic>
#include <functional>

class BootloaderModel;
class DeferredCompletions;
struct BootloaderResponse;

// The bootloader's hidraw node: output reports arrive through write(),
// feature and input GET_REPORT and SET_REPORT through their ioctls, and the
// report descriptor and device info as hidraw gives them. Transfers end on
// the bus when the model says so; `onResponse` hears of each on umockdev's
// thread, so that the device can leave the bus after a reboot request.
class HidrawIoctl : public DeviceIoctl
{
public:
    HidrawIoctl(BootloaderModel &model, DeferredCompletions &completions,
                std::function<void(const BootloaderResponse &)> onResponse);

    // The identity that HIDIOCGRAWINFO gives; set while unplugged.
    void setIdentity(quint16 vendorId, quint16 productId);
    // What HIDIOCGRAWNAME, HIDIOCGRAWPHYS and HIDIOCGRAWUNIQ answer.
    void setNames(const QByteArray &name, const QByteArray &phys, const QByteArray &uniq);

    // Told (on umockdev's thread) when the host opens the node, before the
    // new descriptor's first call.
    void setOpenHandler(std::function<void()> handler);

protected:
    bool handleIoctl(UMockdevIoctlClient *client, unsigned long request) override;
    bool handleWrite(UMockdevIoctlClient *client) override;
    void clientOpened(UMockdevIoctlClient *client) override;

private:
    void finish(UMockdevIoctlClient *client, const BootloaderResponse &response, long result);
    bool getReport(UMockdevIoctlClient *client, bool feature, int length);
    bool setFeature(UMockdevIoctlClient *client, int length);
    // A name query: the text and its zero, cut to the caller's length.
    bool answerString(UMockdevIoctlClient *client, const QByteArray &text, int length);

    BootloaderModel &m_model;
    DeferredCompletions &m_completions;
    // The name, physical path and unique id: set while unplugged, read on
    // umockdev's thread.
    mutable std::mutex m_namesMutex;
    QByteArray m_name;
    QByteArray m_phys;
    QByteArray m_uniq;
    std::atomic<quint16> m_vendorId{0};
    std::atomic<quint16> m_productId{0};
    const QByteArray m_reportDescriptor;
    std::function<void(const BootloaderResponse &)> m_onResponse;
    std::function<void()> m_opened;
};
