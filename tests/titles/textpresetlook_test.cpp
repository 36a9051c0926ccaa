#include "titles/textpresetlook.h"

#include "titles/texteffect.h"
#include "titles/textpresetids.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The "uid" of every text preset file shipped in the resources, read from the files themselves so
// that a file added later is checked too.
QStringList shippedTextPresetIds()
{
    const QDir folder(QStringLiteral(":/builtin/texteffects"));
    QStringList ids;
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject preset = QJsonDocument::fromJson(file.readAll()).object().value("texteffect").toObject();
        if (preset.contains(QLatin1String("uid")))
            ids << preset.value(QLatin1String("uid")).toString();
    }
    return ids;
}

} // namespace

// Each shipped text preset is drawn by exactly one of the two title paths: the animated presets by
// their own texteffect, every other one by its row of the look table. A preset that reached neither
// would silently be drawn as plain text.
TEST(TextPresetLook, EveryShippedTextPresetHasOneWayToBeDrawn)
{
    const QStringList ids = shippedTextPresetIds();
    ASSERT_GE(ids.size(), 2);
    EXPECT_TRUE(ids.contains(QLatin1String(TextPresetIds::NoPreset)));
    for (const QString &id : ids) {
        const bool animated = texteffect::create(id) != nullptr;
        const TextPresetLook *look = TextPresetLook::find(id);
        EXPECT_NE(animated, look != nullptr) << id.toStdString();
        if (look) {
            EXPECT_EQ(&TextPresetLook::of(id), look) << id.toStdString();
        }
    }
}

// Rows are found by their own id spelled exactly; anything else gets the plain look.
TEST(TextPresetLook, RowsAreFoundByTheirExactIdOnly)
{
    QSet<QString> seen;
    for (const TextPresetLook &row : TextPresetLook::all()) {
        EXPECT_FALSE(seen.contains(row.id)) << "twice: " << row.id.toStdString();
        seen.insert(row.id);
        EXPECT_EQ(TextPresetLook::find(row.id), &row);
        const QString otherCase = row.id == row.id.toUpper() ? row.id.toLower() : row.id.toUpper();
        EXPECT_EQ(TextPresetLook::find(otherCase), nullptr) << row.id.toStdString();
    }
    const TextPresetLook &plain = TextPresetLook::of(QStringLiteral("{unknown}"));
    EXPECT_TRUE(plain.id.isEmpty());
    EXPECT_EQ(plain.fontFamily, QStringLiteral("Segoe UI"));
    EXPECT_TRUE(plain.backgroundLayers.isEmpty() && plain.textLayers.isEmpty() && plain.overlayLayers.isEmpty());
}
