#pragma once

#include <QString>
#include <QVector>

// The proprietary font families that presets and old projects name (Arial, Segoe UI, ...), each
// with the free family drawn in its place: metric-compatible clones where they exist (Liberation,
// Carlito, Caladea), else the closest free design. A resource font of the presets that we may not
// ship has a free look-alike stored under the file name the presets use; the table names the
// look-alike's family and file so that lookups by the family the preset asks for still find it.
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
    // the proprietary ones. Idempotent and thread-safe; call before fonts are resolved (at start-up).
    static void install();
};
