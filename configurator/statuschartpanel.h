#pragma once

#include "statusseries.h"

#include <QWidget>

class QComboBox;
class QToolButton;
class StatusChart;

// The status page's history: the chart of the polls so far, the span it
// shows, pause and resume, and "Save as CSV…" for the whole recording. The
// window hands it each poll and each loss of the link.
class StatusChartPanel : public QWidget
{
    Q_OBJECT

public:
    explicit StatusChartPanel(QWidget *parent = nullptr);

    void addReading(const StatusSeries::Poll &poll);
    void addGap(const StatusSeries::Poll &gap);

    const StatusSeries &series() const { return m_series; }
    StatusChart *chart() const { return m_chart; }
    // Writes the recording; a failure is told in a warning box.
    bool saveCsv(const QString &path);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showPaused(bool paused);
    void chooseFileAndSave();

    StatusSeries m_series;
    StatusChart *m_chart;
    QComboBox *m_span;
    QToolButton *m_pause;
    QToolButton *m_save;
};
