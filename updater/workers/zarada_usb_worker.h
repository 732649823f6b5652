#pragma once

#include "usbbootloadercodec.h"
#include "zarada_worker.h"

class HIDProxyDesktop;

// The worker for bootloaders on USB: commands go out as HID output reports,
// status and description come back as feature reports, and the image goes out
// in data reports or, when the bootloader offers it, in bulk blocks.
class zarada_usb_worker : public zarada_worker
{
    Q_OBJECT

public:
    explicit zarada_usb_worker(QObject *parent = nullptr);
    ~zarada_usb_worker() override;

public slots:
    void setup(QVariantMap params) override;
    void getstatus() override;
    void getinfo() override;
    void flash(QString source) override;
    void reboot(int kind) override;
    void eeprom_erase() override;

protected:
    bool readStatus(DFUStatus &status) override;

private:
    enum class FastResult
    {
        Handled,
        NotHandled,
    };

    void dropTransport();
    bool sendCommand(UsbBootloaderCodec::Command code, quint32 argument);
    bool eraseRegion(int command, UsbBootloaderCodec::Command code);
    bool eraseForFlash(quint32 imageSize, bool fastPath);
    bool waitForErase(int command, int errorCode, const QString &errorText);
    bool waitWhileProgramming(DFUStatus &status, bool &bootloaderError, quint32 offset);
    FastResult fastFlash(const QByteArray &image);
    void slowFlash(const QByteArray &image);
    QString stoppedAt(const DFUStatus &status, quint64 sent, quint32 imageSize) const;

    HIDProxyDesktop *m_hid = nullptr;
};
