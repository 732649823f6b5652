/*
 * Reads a preset through PresetFile and turns each refusal into a message that names the file. The
 * path is converted for opening, but the message shows the path as given, escaped.
 */
#include "curvefile.h"

#include "clioutput.h"
#include "filenamecodec.h"
#include "presetfile.h"

bool CurveFile::read(const QString &path, QString *error)
{
    const QString qtPath = FileNameCodec::pathForQt(path);
    const PresetFile::ReadResult result = PresetFile::read(qtPath);
    const QString shownPath = CliOutput::escaped(path);
    switch (result.status) {
    case PresetFile::ReadResult::Ok:
        break;
    case PresetFile::ReadResult::NotReadable:
        *error = tr("Cannot read %1: %2").arg(shownPath, result.detail);
        return false;
    case PresetFile::ReadResult::NotRegularFile:
        *error = tr("%1 is not a regular file").arg(shownPath);
        return false;
    case PresetFile::ReadResult::TooLarge:
        *error = tr("%1 is too large for a preset").arg(shownPath);
        return false;
    // The bad line is cut to 80 characters before escaping, so the cut cannot split an escape.
    case PresetFile::ReadResult::InvalidLine:
        *error = tr("%1 is not a valid preset: invalid line \"%2\"")
                     .arg(shownPath, CliOutput::escaped(result.detail.left(80)));
        return false;
    }
    // Reached only on success: a refused file leaves the earlier points and flags as they were.
    m_points = result.points;
    m_flags = result.flags;
    return true;
}
