/*
 * Shortens a text for display by lines first, then by characters.
 */
#include "packagetext.h"

#include <QStringList>

QString PackageText::elided(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool cut = lines.size() > kMaxLines;
    QString shown = lines.mid(0, kMaxLines).join(QLatin1Char('\n'));
    // The count includes the newlines joined back in but not the ellipsis, so a result has at most
    // 161 characters.
    if (shown.size() > kMaxCharacters) {
        shown.truncate(kMaxCharacters);
        // Never half of a character outside the Basic Multilingual Plane.
        if (shown.at(shown.size() - 1).isHighSurrogate())
            shown.chop(1);
        cut = true;
    }
    return cut ? shown + QChar(0x2026) : shown;
}
