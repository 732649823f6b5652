#include "presetactions.h"

#include "presetfile.h"
#include "rpmcurvemodel.h"
#include "settingskeys.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString presetDirectory()
{
    return QSettings()
        .value(QLatin1String(SettingsKeys::kPresetDir),
               QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0))
        .toString();
}

void rememberPresetDirectory(const QString &file)
{
    QSettings().setValue(QLatin1String(SettingsKeys::kPresetDir), QFileInfo(file).absolutePath());
}
} // namespace

PresetActions::PresetActions(RPMCurveModel *model, QWidget *window)
    : QObject(window), m_model(model), m_window(window)
{
}

void PresetActions::save(FanProtocol::Flags flags)
{
    QFileDialog dialog(m_window, tr("Save Preset"), presetDirectory(),
                       tr("Fan Presets (*.fancfg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog then asks before replacing the file that is really written:
    // "keep" becomes "keep.fancfg" before its check, not after it.
    dialog.setDefaultSuffix(QStringLiteral("fancfg"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    if (fileName.isEmpty())
        return;
    rememberPresetDirectory(fileName);
    if (!fileName.endsWith(QLatin1String(".fancfg"), Qt::CaseInsensitive)) {
        // A name with a suffix of its own ("curve.v2") gets no default suffix
        // from the dialog, which therefore asked about another file.
        fileName += QLatin1String(".fancfg");
        if (QFileInfo::exists(fileName) && !confirmReplace(fileName))
            return;
    }

    QString error;
    // The flags go with the curve, so a preset written to a device later (by
    // the window or the command-line tool) sets the same polarity and override.
    if (!PresetFile::write(fileName, m_model->points(), int(flags), QDateTime::currentDateTime(),
                           &error)) {
        emit warning(tr("Save Preset"), tr("File %1 is not writable: %2").arg(fileName, error));
        return;
    }
    m_model->setModified(false);
    emit message(tr("Preset saved to %1").arg(QDir::toNativeSeparators(fileName)));
}

bool PresetActions::confirmReplace(const QString &fileName)
{
    QMessageBox box(
        QMessageBox::Warning, tr("Save Preset"),
        tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(fileName).fileName()),
        QMessageBox::Yes | QMessageBox::No, m_window);
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

void PresetActions::open()
{
    const QString fileName = QFileDialog::getOpenFileName(
        m_window, tr("Load Preset"), presetDirectory(), tr("Fan Presets (*.fancfg)"));
    if (fileName.isEmpty())
        return;
    rememberPresetDirectory(fileName);
    load(fileName);
}

void PresetActions::openTemplate()
{
    load(QStringLiteral(":/data/default.fancfg"));
}

void PresetActions::load(const QString &path)
{
    // Whatever goes wrong, the table keeps what it holds.
    const PresetFile::ReadResult preset = PresetFile::read(path);
    switch (preset.status) {
    case PresetFile::ReadResult::Ok:
        setPoints(preset.points);
        // Older presets have no flags line: the check boxes stay as they are.
        if (preset.flags >= 0)
            emit flagsLoaded(FanProtocol::Flags(QFlag(preset.flags)));
        // The table now holds what a file holds.
        m_model->setModified(false);
        emit message(path.startsWith(QLatin1Char(':'))
                         ? tr("Template loaded")
                         : tr("Preset loaded from %1").arg(QDir::toNativeSeparators(path)));
        return;
    case PresetFile::ReadResult::NotReadable:
        emit warning(tr("Load Preset"),
                     tr("Preset %1 is not readable: %2").arg(path, preset.detail));
        return;
    case PresetFile::ReadResult::NotRegularFile:
        emit warning(tr("Load Preset"), tr("Preset %1 is not a regular file").arg(path));
        return;
    case PresetFile::ReadResult::TooLarge:
        emit warning(tr("Load Preset"),
                     tr("Preset %1 is too large (over %2 KiB)")
                         .arg(path, QString::number(PresetFile::kMaxBytes / 1024)));
        return;
    case PresetFile::ReadResult::InvalidLine:
        emit warning(tr("Load Preset"), tr("Invalid line %1").arg(preset.detail));
        return;
    }
}

void PresetActions::setPoints(const QVector<CurvePoint> &points)
{
    if (m_model->rowCount() > 0)
        m_model->removeRows(0, m_model->rowCount());
    if (points.isEmpty())
        return;
    m_model->insertRows(0, points.size());
    for (int i = 0; i < points.size(); ++i)
        m_model->setPoint(i, points.at(i));
}
