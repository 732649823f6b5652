/*
 * Carries a curve between the fan link and the table, turning the link's signals into rows, status
 * texts and warnings. Requests go straight to the link, and their results come back later through
 * the slots connected in the constructor. A read empties the table, appends a row per record, and
 * then completes or leaves the table marked partial. A confirmed reset sets a flag that puts its
 * text in front of those of the read that follows.
 */
#include "curvetransfers.h"

#include "fanlink.h"
#include "fanprotocol.h"
#include "rpmcurvemodel.h"

#include <QTableView>

namespace {
constexpr int kTableRepaintDelayMs = 100;
} // namespace

CurveTransfers::CurveTransfers(FanLink *link, RPMCurveModel *model, QTableView *table,
                               QObject *parent)
    : QObject(parent), m_link(link), m_model(model), m_table(table)
{
    m_tableRepaint.setSingleShot(true);
    m_tableRepaint.setInterval(kTableRepaintDelayMs);
    connect(&m_tableRepaint, &QTimer::timeout, this, &CurveTransfers::repaintTableNow);

    connect(link, &FanLink::readStarted, this, &CurveTransfers::onReadStarted);
    connect(link, &FanLink::readProgress, this, &CurveTransfers::onRecordRead);
    connect(link, &FanLink::curveRead, this, &CurveTransfers::onCurveRead);
    connect(link, &FanLink::readFailed, this, &CurveTransfers::onReadFailed);
    connect(link, &FanLink::writeProgress, this, [this](int done, int total) {
        emit progress(transferText(tr("Writing curve… %1/%2").arg(done).arg(total)));
    });
    connect(link, &FanLink::curveWritten, this, &CurveTransfers::onCurveWritten);
    connect(link, &FanLink::factoryResetFinished, this, &CurveTransfers::onFactoryResetFinished);
}

void CurveTransfers::read()
{
    m_link->readCurve();
}

bool CurveTransfers::write(const QVector<CurvePoint> &sorted,
                           const QVector<SplineCoefficients> &segments, int flags)
{
    m_afterReset = false;
    // Noted before the link takes the write, so an edit made while it runs gives another revision
    // in onCurveWritten.
    m_writtenRevision = m_model->revision();
    if (!m_link->writeCurve(sorted, segments, flags))
        return false;
    // The link's own count starts at 1, once a record is confirmed, so the 0 for the flags and
    // erase steps before that is shown from here.
    emit progress(transferText(tr("Writing curve… %1/%2").arg(0).arg(segments.size())));
    return true;
}

void CurveTransfers::factoryReset()
{
    m_afterReset = false;
    m_link->factoryReset();
}

void CurveTransfers::forgetReset()
{
    m_afterReset = false;
}

// After a factory reset its result stays in view during the read that follows.
QString CurveTransfers::transferText(const QString &text) const
{
    if (!m_afterReset)
        return text;
    const QString reset = tr("Factory reset has been performed.");
    return text.isEmpty() ? reset : reset + QLatin1Char(' ') + text;
}

void CurveTransfers::onReadStarted()
{
    if (m_model->rowCount() > 0)
        m_model->removeRows(0, m_model->rowCount());
    // From here the table shows the device's curve, not the user's work.
    m_model->setModified(false);
    // The device marks the end of its curve by an end reply, so the total is the protocol's
    // maximum and a shorter curve finishes below it.
    emit progress(transferText(tr("Reading curve… %1/%2").arg(0).arg(FanProtocol::kMaxRecords)));
}

void CurveTransfers::onRecordRead(int received, const CurvePoint &point)
{
    deferTableRepaint();
    const int row = m_model->rowCount();
    m_model->insertRows(row, 1);
    m_model->setPoint(row, point);
    m_model->setModified(false);
    emit progress(
        transferText(tr("Reading curve… %1/%2").arg(received).arg(FanProtocol::kMaxRecords)));
}

void CurveTransfers::onCurveRead()
{
    repaintTableNow();
    // Must come before the flag is cleared, or the text would lose the reset's result.
    emit message(transferText(tr("Config read")));
    m_afterReset = false;
    // The table holds the device's whole curve again.
    m_partial = false;
    m_model->setModified(false);
    emit controlsChanged();
}

void CurveTransfers::onReadFailed()
{
    m_afterReset = false;
    m_partial = true;
    emit controlsChanged();
    emit messageCleared();
    emit warning(tr("Read Config"), tr("Device does not respond - invalid data received"));
}

void CurveTransfers::onCurveWritten()
{
    // Edited while the write ran, the table holds more than the device does.
    if (m_model->revision() == m_writtenRevision)
        m_model->setModified(false);
    emit message(tr("Config written"));
}

void CurveTransfers::onFactoryResetFinished(bool confirmed)
{
    if (!confirmed) {
        emit warning(tr("Factory Reset"), tr("The device did not confirm the factory reset"));
        return;
    }
    // Set first, so that the empty text below yields the reset sentence alone and a read started
    // by a resetConfirmed handler still carries it.
    m_afterReset = true;
    emit message(transferText(QString()));
    emit resetConfirmed();
}

void CurveTransfers::deferTableRepaint()
{
    // A running timer is not restarted: rows at 0, 2 and 4 ms share the repaint at 100 ms, whereas
    // restarting would put it off as long as rows keep coming.
    if (m_tableRepaint.isActive())
        return;
    m_table->setUpdatesEnabled(false);
    m_tableRepaint.start();
}

void CurveTransfers::repaintTableNow()
{
    m_tableRepaint.stop();
    m_table->setUpdatesEnabled(true);
}
