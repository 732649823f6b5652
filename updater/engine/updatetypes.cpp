/*
 * Gives the update's value types their behaviour: a target becomes the worker's parameter map, a
 * timing can be shortened for tests, and an outcome is put into words. The outcome texts come in
 * two kinds, translated sentences for people and fixed names for logs and JSON.
 */
#include "updatetypes.h"

#include "testhook.h"

#include <algorithm>

QVariantMap UpdateTarget::setupParams() const
{
    if (mode == zarada_runner::USB) {
        QVariantMap params{{QStringLiteral("products"), products}};
        if (!device.isEmpty())
            params.insert(QStringLiteral("device"), device);
        return params;
    }
    // The address goes in even when negative, which asks for a scan; only empty line settings are
    // left out.
    QVariantMap params{{QStringLiteral("port"), port},
                       {QStringLiteral("baudrate"), baud},
                       {QStringLiteral("address"), address}};
    if (!line.isEmpty())
        params.insert(QStringLiteral("line"), line);
    return params;
}

UpdateTiming UpdateTiming::withTestPauses() const
{
    // A negative result means that no valid cap was given, while 0 is a valid one and removes the
    // pauses.
    const int capMs = TestHook::milliseconds(kTestPauseVariable, 0, kTestPauseMaxMs);
    if (capMs < 0)
        return *this;
    UpdateTiming timing = *this;
    // A cap only shortens: with 100, the search interval of 500 ms becomes 100, and a pause of 50
    // stays 50. The number of search attempts and the worker's limits are not touched.
    const auto cap = [capMs](int &ms) { ms = std::min(ms, capMs); };
    cap(timing.searchIntervalMs);
    cap(timing.rebootSettleMs);
    cap(timing.workerPauses.erasePollMs);
    cap(timing.workerPauses.addressPollMs);
    cap(timing.workerPauses.programPollMs);
    cap(timing.workerPauses.eraseSettleMs);
    return timing;
}

QString UpdateOutcome::message() const
{
    return what.isEmpty() ? messages.join(QStringLiteral("; ")) : what;
}

QString UpdateOutcome::stateText(DeviceState state)
{
    switch (state) {
    case DeviceState::Untouched:
        return tr("nothing was erased, the old firmware is still there");
    case DeviceState::Erased:
        return tr("the old firmware is erased; the device stays in its bootloader: flash it again");
    case DeviceState::PartlyWritten:
        return tr("the new firmware is incomplete, and the bootloader never starts it; the device "
                  "stays in its bootloader: flash it again");
    case DeviceState::Written:
        return tr("the new firmware is written completely");
    }
    return QString();
}

// These names are stored in the update history, so they are not translated and must not change.
// UpdateRecord::fromJson takes at most 16 characters for an outcome or a state; "partly-written"
// has 14.
QString UpdateOutcome::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Done:
        return QStringLiteral("done");
    case Kind::NotFound:
        return QStringLiteral("notfound");
    case Kind::Refused:
        return QStringLiteral("refused");
    case Kind::Failed:
        return QStringLiteral("failed");
    case Kind::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QString();
}

QString UpdateOutcome::stateName(DeviceState state)
{
    switch (state) {
    case DeviceState::Untouched:
        return QStringLiteral("untouched");
    case DeviceState::Erased:
        return QStringLiteral("erased");
    case DeviceState::PartlyWritten:
        return QStringLiteral("partly-written");
    case DeviceState::Written:
        return QStringLiteral("written");
    }
    return QString();
}
