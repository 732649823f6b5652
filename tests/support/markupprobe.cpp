/*
 * Saves a red PNG, 8 pixels wide and 400 high, in a temporary folder; its path stays empty when
 * either the folder or the saving fails.
 */
#include "markupprobe.h"

#include <QImage>

MarkupProbe::MarkupProbe()
{
    if (!m_dir.isValid())
        return;
    QImage image(8, kImageHeight, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("tall.png"));
    if (image.save(path))
        m_imagePath = path;
}

QString MarkupProbe::markup() const
{
    return QStringLiteral("<img src=\"%1\">").arg(m_imagePath);
}
