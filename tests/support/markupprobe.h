#pragma once

#include <QString>
#include <QTemporaryDir>

// Outside input that reads a file when it is taken as rich text: an image tag
// naming a tall picture in a private folder. A label or message box that
// renders the text as rich text loads the picture and grows past its height;
// one that shows plain text stays a line or two high.
class MarkupProbe
{
public:
    static constexpr int kImageHeight = 400;

    MarkupProbe();

    bool isValid() const { return !m_imagePath.isEmpty(); }
    QString markup() const;

private:
    QTemporaryDir m_dir;
    QString m_imagePath;
};
