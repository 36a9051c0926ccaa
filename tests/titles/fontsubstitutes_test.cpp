/*
 * Installs the font substitutes, then walks their table to check that Qt resolves a requested
 * family to a free one that is really installed.
 */
#include "titles/fontsubstitutes.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

TEST(FontSubstitutes, MapsWindowsFamiliesToInstalledFreeFamilies)
{
    FontSubstitutes::install();
    FontSubstitutes::install(); // idempotent
    const QStringList installed = QFontDatabase().families();
    for (const FontSubstitutes::Entry &entry : FontSubstitutes::table()) {
        EXPECT_TRUE(installed.contains(entry.freeFamily, Qt::CaseInsensitive)) << entry.freeFamily.toStdString();
        EXPECT_EQ(QFontInfo(QFont(entry.family)).family(), entry.freeFamily) << entry.family.toStdString();
    }
    // Lookup by name ignores case, and a family that has no substitute, such as Noto Sans here,
    // comes back unchanged.
    EXPECT_EQ(FontSubstitutes::freeFamily(QStringLiteral("comic sans ms")), QStringLiteral("Comic Neue"));
    EXPECT_EQ(FontSubstitutes::freeFamily(QStringLiteral("Six Caps")), QStringLiteral("League Gothic"));
    EXPECT_EQ(FontSubstitutes::freeFamily(QStringLiteral("Noto Sans")), QStringLiteral("Noto Sans"));
}
