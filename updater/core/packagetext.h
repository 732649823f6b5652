#pragma once

#include <QString>

// A package's text as a window shows it: the package maker chose it, and
// up to 64 KiB of it would make a question box taller and wider than the
// screen. The first lines, cut at a length, with an ellipsis when anything
// was left out.
class PackageText
{
public:
    static constexpr int kMaxLines = 4;
    static constexpr int kMaxCharacters = 160;

    static QString elided(const QString &text);
};
