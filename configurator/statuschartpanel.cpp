/*
 * Records polls and link gaps in one series and shows them in a chart with controls for span,
 * pause and CSV export. addReading and addGap append to the series first and then notify the
 * chart, which was given a pointer to that same series. Pausing reaches only the chart, so the
 * series keeps growing and an export covers what arrived meanwhile.
 */
#include "statuschartpanel.h"

#include "qmaterialicon.h"
#include "statuschart.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Minutes, kept as item data of the span box; retranslate sets the labels by index, so order and
// number must match there.
constexpr int kSpans[] = {1, 10, 60};
constexpr int kDefaultSpanIndex = 1;
} // namespace

StatusChartPanel::StatusChartPanel(QWidget *parent)
    : QWidget(parent), m_chart(new StatusChart(this)), m_span(new QComboBox(this)),
      m_pause(new QToolButton(this)), m_save(new QToolButton(this))
{
    m_chart->setObjectName(QStringLiteral("statusChart"));
    m_span->setObjectName(QStringLiteral("chartSpanCombo"));
    m_pause->setObjectName(QStringLiteral("chartPauseTool"));
    m_save->setObjectName(QStringLiteral("chartSaveTool"));
    m_chart->setSeries(&m_series);

    // The items start without text; retranslate fills it in at the end of the constructor and
    // after a language change.
    for (int i = 0; i < int(std::size(kSpans)); ++i)
        m_span->addItem(QString(), kSpans[i]);
    m_span->setCurrentIndex(kDefaultSpanIndex);
    // Set by hand because the signal is connected only below: index 1 gives 10 minutes.
    m_chart->setSpanMinutes(kSpans[kDefaultSpanIndex]);
    connect(m_span, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_chart->setSpanMinutes(m_span->itemData(index).toInt()); });

    m_pause->setCheckable(true);
    connect(m_pause, &QToolButton::toggled, this, &StatusChartPanel::showPaused);
    QMaterialIcon::assignIcon(QStringLiteral("save"), m_save, QColor(), QString());
    connect(m_save, &QToolButton::clicked, this, &StatusChartPanel::chooseFileAndSave);

    auto *controls = new QHBoxLayout;
    controls->addWidget(m_span);
    controls->addStretch(1);
    controls->addWidget(m_pause);
    controls->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart, 1);
    layout->addLayout(controls);
    retranslate();
    showPaused(false);
}

void StatusChartPanel::retranslate()
{
    m_span->setItemText(0, tr("Last minute"));
    m_span->setItemText(1, tr("Last 10 minutes"));
    m_span->setItemText(2, tr("Last hour"));
    m_span->setToolTip(tr("How much of the recording the chart shows"));
    m_span->setAccessibleName(tr("Chart span"));
    m_save->setToolTip(tr("Save as CSV…"));
    m_save->setAccessibleName(tr("Save as CSV"));
    // The pause button's texts depend on its state, so showPaused sets them again for the current
    // one.
    showPaused(m_pause->isChecked());
}

void StatusChartPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void StatusChartPanel::showPaused(bool paused)
{
    m_chart->setPaused(paused);
    // The icon shows what the next click does: play while paused, pause while running.
    QMaterialIcon::assignIcon(paused ? QStringLiteral("play_arrow") : QStringLiteral("pause"),
                              m_pause, QColor(), QString());
    // Polls are recorded while the chart stands still.
    m_pause->setToolTip(paused ? tr("Resume the chart")
                               : tr("Pause the chart (recording goes on)"));
    m_pause->setAccessibleName(paused ? tr("Resume chart") : tr("Pause chart"));
}

void StatusChartPanel::addReading(const StatusSeries::Poll &poll)
{
    m_series.append(poll);
    m_chart->pollArrived();
}

void StatusChartPanel::addGap(const StatusSeries::Poll &gap)
{
    // Only the time, kind and device of the gap are passed on to the series.
    m_series.appendGap(gap.msecs, gap.kind, gap.device);
    m_chart->pollArrived();
}

void StatusChartPanel::chooseFileAndSave()
{
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(
                QStringLiteral("vorlan2-%1.csv")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QFileDialog dialog(this, tr("Save as CSV"), suggested, tr("CSV files (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // With the suffix known before its check, the dialog asks before it
    // replaces the file that is really written.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // saveCsv tells the user about a failure itself, so its result is not needed here.
    saveCsv(dialog.selectedFiles().constFirst());
}

bool StatusChartPanel::saveCsv(const QString &path)
{
    QString error;
    if (m_series.writeCsv(path, &error))
        return true;
    // Both values go into one arg() call, so a "%2" inside the path is not taken for the place of
    // the error text.
    QMessageBox box(QMessageBox::Warning, tr("Save as CSV"),
                    tr("File %1 is not writable: %2").arg(QDir::toNativeSeparators(path), error),
                    QMessageBox::Ok, this);
    // Path and error are outside text; as rich text, markup in them would be interpreted instead
    // of shown.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}
