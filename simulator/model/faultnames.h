#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstddef>

// The words by which the device models' faults are named in fault texts
// ("unplug:K@3", "blockerror@10=5"), and the parts those texts share.
template <typename Kind> struct FaultName
{
    const char *name;
    Kind kind;
};

namespace FaultNames {
// "a, b, c", for help texts and messages.
template <typename Kind, std::size_t N> QString join(const FaultName<Kind> (&table)[N])
{
    QStringList names;
    for (const FaultName<Kind> &entry : table)
        names << QString::fromLatin1(entry.name);
    return names.join(QStringLiteral(", "));
}

// The entry named `name`, or null.
template <typename Kind, std::size_t N>
const FaultName<Kind> *find(const FaultName<Kind> (&table)[N], const QString &name)
{
    for (const FaultName<Kind> &entry : table) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

// Matches a fault text whose first capture is the KIND word: the kind's
// entry with the match in *match, or null with a message in *why.
template <typename Kind, std::size_t N>
const FaultName<Kind> *lookUp(const FaultName<Kind> (&table)[N], const QRegularExpression &pattern,
                              const QString &text, QRegularExpressionMatch *match, QString *why)
{
    *match = pattern.match(text);
    if (!match->hasMatch()) {
        *why = QStringLiteral("malformed fault \"%1\"").arg(text);
        return nullptr;
    }
    const QString name = match->captured(1);
    const FaultName<Kind> *found = find(table, name);
    if (!found)
        *why = QStringLiteral("unknown fault kind \"%1\" (known: %2)").arg(name, join(table));
    return found;
}

// The COUNT of "*COUNT" or "*all" (-1), or `fallback` when there is none.
inline int count(const QString &text, int fallback)
{
    if (text == QLatin1String("all"))
        return -1;
    return text.isEmpty() ? fallback : text.toInt();
}
} // namespace FaultNames
