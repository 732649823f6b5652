#pragma once

#include "fanfault.h"
#include "fanfaultplan.h"
#include "fanrecord.h"
#include "fanrecordstore.h"
#include "fanresponse.h"
#include "usblatency.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <mutex>
#include <QString>
#include <QVector>
#include <functional>

// The fan emulator's firmware as the host sees it over its serial line: one
// command per line feed, one reply line per command. Every member is safe to
// call from any thread: the lab serves the device on its own thread while a
// test configures and inspects it.
class FanEmulatorModel
{
public:
    // Longest command line the firmware buffers; longer lines are dropped whole.
    static constexpr int kMaxLineLength = 128;
    static constexpr int kDefaultEraseMicros = 30000;
    static constexpr int kDefaultSweepPeriodMs = 40000;
    static constexpr char kDefaultFirmwareVersion[] = "3.2Z";

    FanEmulatorModel();

    // The version text inside the identification, e.g. "3.2Z"; empty: none.
    void setFirmwareVersion(const QString &version);
    QString firmwareVersion() const;
    QByteArray identification() const;
    void setSerialNumber(const QString &serial);
    QString serialNumber() const;

    // Reply delay; a negative jitter picks the default share of the mean.
    void setLatencyMicros(int mean, int jitter = -1);
    int latencyMicros() const;
    void setLatencySeed(quint32 seed);
    // Flash erase time added to the replies of "W" and of the factory reset.
    void setFlashEraseMicros(int micros);

    // The PWM duty that the host board applies: fixed, or a slow triangle
    // sweep over 0..100 % (the default) so that the speed readings move.
    void setDutyPercent(double duty);
    void setDutySweep(int periodMs = kDefaultSweepPeriodMs);
    double dutyPercent() const;
    int currentSpeed() const;
    int maximumSpeed() const;
    int temperature() const;
    int supplyMillivolts() const;

    void setCurve(const QVector<CurvePoint> &points);
    void setFlags(int flags);
    int flags() const;
    QVector<FanRecord> storedRecords() const;
    void factoryReset();

    void injectFault(const FanFault &fault);
    void clearFaults();
    QVector<FanFault> pendingFaults() const;

    // Everything the host sent, and the command lines cut from it (without the
    // line feed and a trailing carriage return; empty lines left out).
    QByteArray receivedBytes() const;
    QList<QByteArray> receivedCommands() const;
    void clearReceived();

    // Called with every command line as it arrives, on the serving thread.
    void setCommandObserver(std::function<void(const QByteArray &)> observer);

    // Takes bytes from the host and answers the complete lines among them.
    FanResponse receive(const QByteArray &bytes);

private:
    struct Reply
    {
        bool silent = true;
        QByteArray line;
        qint64 extraMicros = 0;
        FanResponse::Departure departure = FanResponse::Departure::Stays;
    };

    Reply answer(const QByteArray &line);
    QByteArray statusReply(char letter) const;
    QByteArray recordReply(const QByteArray &indexText) const;
    static void applyFaults(const QVector<FanFault> &faults, QByteArray *line, qint64 *base,
                            QVector<FanResponse::Chunk> *chunks);
    double dutyLocked() const;
    QByteArray identificationLocked() const;
    static int temperatureAt(double duty);
    static int millivoltsAt(double duty);

    mutable std::mutex m_mutex;
    QString m_version = QString::fromLatin1(kDefaultFirmwareVersion);
    QString m_serial = QStringLiteral("VL2F-000417");
    UsbLatency m_latency;
    int m_eraseMicros = kDefaultEraseMicros;
    double m_fixedDuty = -1.0;
    int m_sweepPeriodMs = kDefaultSweepPeriodMs;
    QElapsedTimer m_clock;
    FanRecordStore m_store;
    FanFaultPlan m_faults;
    bool m_writing = false;
    QByteArray m_line;
    bool m_overflow = false;
    QByteArray m_receivedBytes;
    QList<QByteArray> m_commands;
    std::function<void(const QByteArray &)> m_observer;
};
