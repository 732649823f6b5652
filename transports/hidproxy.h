#pragma once

#include "hiddeviceinfo.h"
#include "usbclasstriple.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// One USB HID device seen as a stream of fixed-size reports. Output and
// feature reports are framed with an optional report-ID byte; feature reports
// are read on request; input reports can be polled on a timer and handed out
// by processInRequest(); request() queues reports behind an outstanding reply
// whose time-out (nack()) treats the device as lost.
//
// Report-ID arguments: 0 to 255 use that ID; -1 uses the default report ID
// when it is 0 or more and otherwise no ID byte; -2 never sends an ID byte.
// Feature reports always carry an ID byte: any negative argument means the
// default report ID, or 0 without one.
//
// Everything runs in the thread that created the object; nothing is locked.
class HIDProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString device READ device WRITE setDevice NOTIFY deviceChanged)
    Q_PROPERTY(int reportID READ reportID WRITE setReportID)
    Q_PROPERTY(int reportSize READ reportSize WRITE setReportSize)
    Q_PROPERTY(int replyTimeout READ replyTimeout WRITE setReplyTimeout)
    Q_PROPERTY(int pollInterval READ pollInterval WRITE setPollInterval)
    Q_PROPERTY(int quirks READ quirks WRITE setQuirks)

public:
    enum Quirk
    {
        QUIRK_NONE = 0,
        // getFeature() reads with GET_REPORT of type Input.
        QUIRK_INPUT_VS_FEATURE = 1,
    };
    Q_ENUM(Quirk)

    static constexpr int kDefaultReportSize = 63;
    // hidraw's largest report; larger sizes are refused.
    static constexpr int kMaxReportSize = 4096;
    static constexpr int kMinPollInterval = 5;

    explicit HIDProxy(QObject *parent = nullptr);
    ~HIDProxy() override;

    int reportID() const { return m_reportId; }
    // -1 or 0..255; other values are refused.
    void setReportID(int reportId);
    int reportSize() const { return m_reportSize; }
    // Reallocates both report buffers; sizes outside 1..kMaxReportSize are refused.
    void setReportSize(int size);
    int replyTimeout() const { return m_replyTimer.interval(); }
    void setReplyTimeout(int milliseconds);
    int pollInterval() const { return m_pollInterval; }
    // Negative: no polling (stored as -1); otherwise at least 5 ms.
    void setPollInterval(int milliseconds);

    // Device names ("%1:%2:" with vendor and product ID, then the serial
    // number, or "S/N" for an empty one) of the present devices whose strings
    // match the patterns (whole-string, case-sensitive regular expressions;
    // empty means any). Vendor and product ID 0 or less mean any.
    virtual QStringList devices(int vendorId, int productId, const QString &productPattern) = 0;
    virtual QStringList devices(const QString &manufacturerPattern,
                                const QString &productPattern) = 0;
    virtual QList<HIDDeviceInfo> deviceInfos(int vendorId, int productId,
                                             const QString &productPattern) = 0;
    // The open device's name, empty when closed.
    virtual QString device() const = 0;
    // Closes any open device, then opens the one named; false leaves it closed.
    virtual bool setDevice(const QString &name) = 0;
    virtual UsbClassTriple deviceClass() = 0;
    virtual int interfaceCount() = 0;
    virtual UsbClassTriple interfaceClass(int index) = 0;
    virtual int endpointCount(int index) = 0;
    virtual bool isOpen() const = 0;
    // Whether this is the desktop implementation on hidapi and libusb.
    virtual bool isDesktop() const = 0;
    // Releases everything; emits deviceChanged("") when a device was open.
    virtual void close() = 0;
    virtual int quirks() const = 0;
    virtual void setQuirks(int quirks) = 0;
    // One output report of the full report size: the ID byte as chosen, the
    // data (cut to the report size) and zeros after it.
    virtual bool send(const QByteArray &data, int reportId = -1);
    virtual bool send(const char *data, int length, int reportId = -1);
    // One feature report: the ID byte and the data, not padded.
    virtual bool sendFeature(const QByteArray &data, int reportId = -1);
    // Reads `length` payload bytes of a feature report (an input report with
    // QUIRK_INPUT_VS_FEATURE) into `out`, without the ID byte.
    virtual bool getFeature(int length, QByteArray &out, int reportId = -1) = 0;
    // Polls for an input report: its length without the ID byte (when a
    // default report ID is set), or -1 after the time-out or when the device
    // was lost (then disconnected() has been emitted).
    virtual int waitForInput(int timeoutMs);
    // The payload of the last input report read.
    virtual QByteArray inputData(int length) const;
    virtual bool bulkWrite(int interfaceNumber, const QByteArray &data, int timeoutMs) = 0;
    virtual QByteArray bulkRead(int interfaceNumber, int length, int timeoutMs,
                                bool *ok = nullptr) = 0;
    // Sends at once, or queues the framed report while a reply is outstanding.
    virtual void request(const QByteArray &data, int reportId = -1);

signals:
    void processInRequest(QByteArray data);
    void deviceChanged(QString name);
    void disconnected();

protected:
    // Non-blocking read of one input report into the input buffer; 0 when
    // nothing arrived, -1 when the device is gone.
    virtual int readReport() = 0;
    virtual bool writeReport(int length) = 0;
    virtual bool writeFeatureReport(const char *data, int length) = 0;

protected slots:
    // The reply time-out: the device counts as lost.
    virtual void nack();

protected:
    void timerEvent(QTimerEvent *event) override;
    void processReply(int count);

    char *inputBuffer() { return m_input.data(); }
    const char *outputBuffer() const { return m_output.constData(); }
    // The ID byte a feature report carries for this report-ID argument.
    int featureReportId(int reportId) const;
    // Starts the poll timer when polling is on.
    void startPolling();
    // Stops the reply wait, empties the queue and stops polling.
    void stopTraffic();

private:
    // The ID byte for an output report, or -1 for none.
    int outputReportId(int reportId) const;
    static bool isReportIdArgument(int reportId);

    int m_reportId = -1;
    int m_reportSize = kDefaultReportSize;
    QByteArray m_input;
    QByteArray m_output;
    QTimer m_replyTimer;
    int m_pollInterval = -1;
    int m_pollTimerId = -1;
    QList<QByteArray> m_queue;
};
