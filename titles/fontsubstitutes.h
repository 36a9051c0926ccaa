#pragma once

#include <QString>
#include <QVector>

// The Windows font families that presets and old projects name, each with the free family that
// stands in for it on Linux: metric-compatible clones where they exist (Liberation, Carlito,
// Caladea), else the closest free design. Families that ship with the editor as resource fonts but
// whose original is not free have a free look-alike stored under the original file name; the table
// names the look-alike's family and file so that lookups by the original family still find it.
// The README's credits list the same pairs; keep the two in step.
class FontSubstitutes
{
public:
    struct Entry
    {
        QString family;       // the family a preset, a project or the UI asks for
        QString freeFamily;   // the family drawn in its place
        QString resourcePath; // the resource font file providing freeFamily, empty for a system family
    };

    static const QVector<Entry> &table();
    // The free family standing in for family (case-insensitive), or family itself when none does.
    static QString freeFamily(const QString &family);
    // Registers the look-alike resource fonts and tells QFont to use the free families in place of
    // the Windows ones. Idempotent and thread-safe; call before fonts are resolved (at start-up).
    static void install();
};
