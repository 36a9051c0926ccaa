/*
 * Checks how preset JSON turns into a MediaLibraryItem. The shipped presets under :/builtin are
 * compared with the table from shippedpresets::presets, in content and as a set of files, and the
 * icons they and the folders name are loaded. Small inline documents then go through parse to pin
 * down which kind is chosen, which keys are required and how odd values are treated. The last
 * tests cover the displayed title and the defaults of the item factories.
 */
#include "storage/presetfile.h"

#include "document/clipproperties.h"
#include "foundation/propertykeys.h"
#include "library/basemediarepository.h"
#include "storage/effectrepository.h"
#include "storage/textpresetsrepository.h"
#include "storage/transitionsrepository.h"
#include "tests/storage/shippedpresets.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QSet>
#include <QSvgRenderer>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The default level of -1 sets no limit. Text that is no JSON becomes a null document, so it
// reaches presetItemFromJson as well.
MediaLibraryItem parse(const char *json, int maxFeatureLevel = -1, bool *ok = nullptr)
{
    return presetItemFromJson(QJsonDocument::fromJson(QByteArray(json)), maxFeatureLevel, ok);
}

// A resource that can't be opened gives empty bytes, which parse to a null document; the caller
// then sees a preset that is not ok.
QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// SVG files go to QSvgRenderer directly, so the check doesn't depend on an image plugin for
// QImage.
bool resourceLoads(const QString &path)
{
    if (path.endsWith(QLatin1String(".svg")))
        return QSvgRenderer(path).isValid();
    return !QImage(path).isNull();
}

} // namespace

TEST(ShippedPresets, EveryFileMatchesItsRow)
{
    int count = 0;
    const shippedpresets::Preset *presets = shippedpresets::presets(&count);
    // Adding or removing a preset means changing this number too. It also keeps the loop from
    // passing on an empty table.
    ASSERT_EQ(count, 86);
    for (int i = 0; i < count; ++i) {
        const shippedpresets::Preset &p = presets[i];
        SCOPED_TRACE(p.file);
        const QString path = QStringLiteral(":/builtin/") + QLatin1String(p.file);
        bool ok = false;
        const MediaLibraryItem item = presetItemFromJson(QJsonDocument::fromJson(readResource(path)), -1, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(item.clipType, p.clipType);
        EXPECT_EQ(item.uuid, QLatin1String(p.uid));
        EXPECT_EQ(item.untranslatedTitle, QString::fromUtf8(p.name));
        QStringList folders;
        for (const char *folder : p.folders)
            folders << QLatin1String(folder);
        EXPECT_EQ(item.folders, folders);
        EXPECT_FALSE(item.canPlay || item.canPlaceOnTimeline || item.canRename || item.canRemove ||
                     item.canShowInShell);

        // Rebuilds the property map the row should give. The icon is put in for each row, whereas
        // a null shader or a negative presentation point means that the key must be absent.
        QHash<QString, QVariant> expected;
        expected.insert(PropertyKeys::IconPath, QString::fromLatin1(p.icon));
        if (p.shader)
            expected.insert(LibraryItemKeys::ShaderId, QString::fromLatin1(p.shader));
        if (p.presentationPoint >= 0)
            expected.insert(LibraryItemKeys::PresentationPoint, p.presentationPoint);
        // A legacy text that QColor can read is expected as a QColor, other text as a string, and
        // a null text as an empty string.
        for (const shippedpresets::Legacy &legacy : p.legacy) {
            const QString text = QString::fromLatin1(legacy.text ? legacy.text : "");
            expected.insert(QLatin1String(legacy.name), legacy.isNumber              ? QVariant(legacy.number)
                                                        : QColor::isValidColor(text) ? QVariant(QColor(text))
                                                                                     : QVariant(text));
        }
        // Equal sizes, together with the lookup of each expected key below, rule out extra
        // properties.
        EXPECT_EQ(item.properties.keys().size(), expected.size());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            ASSERT_TRUE(item.properties.contains(it.key()));
            const QVariant actual = item.properties.value(it.key());
            // The type is compared on its own because QVariant's equality may convert: an int 4
            // equals a double 4.0.
            EXPECT_EQ(actual.userType(), it.value().userType());
            EXPECT_EQ(actual, it.value());
        }

        // Presets marked for the glyph-by-glyph renderer are left out where it is missing.
        bool offeredWithoutIt = false;
        presetItemFromJson(QJsonDocument::fromJson(readResource(path)), 0, &offeredWithoutIt);
        EXPECT_EQ(offeredWithoutIt, p.featureLevel < 1);
    }
}

TEST(ShippedPresets, TheResourcesHoldExactlyTheseFilesAndTheOrderLists)
{
    // Comparing whole sets catches both a shipped file without a row and a row without a file.
    // Each of the three preset folders also has its order list, which has no row in the table.
    int count = 0;
    const shippedpresets::Preset *presets = shippedpresets::presets(&count);
    QSet<QString> expected;
    for (int i = 0; i < count; ++i)
        expected.insert(QStringLiteral(":/builtin/") + QLatin1String(presets[i].file));
    for (const char *order : {"effects", "texteffects", "transitions"})
        expected.insert(QStringLiteral(":/builtin/%1/#order.json").arg(QLatin1String(order)));

    QSet<QString> shipped;
    QDirIterator it(QStringLiteral(":/builtin"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        shipped.insert(it.next());
    EXPECT_EQ(shipped, expected);
}

TEST(ShippedPresets, EveryResourceThePresetsAndFoldersNameLoads)
{
    // A set, so an icon shared by several presets or folders is counted and loaded once.
    QSet<QString> paths;
    QDirIterator it(QStringLiteral(":/builtin"), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        bool ok = false;
        const MediaLibraryItem item = presetItemFromJson(QJsonDocument::fromJson(readResource(it.next())), -1, &ok);
        const QString icon = item.properties.value(PropertyKeys::IconPath).toString();
        // The *.json filter also finds the #order.json lists, which are no presets; ok keeps them
        // out.
        if (ok && !icon.isEmpty())
            paths.insert(icon);
    }
    QVector<MediaFolder> folders;
    EffectRepository().loadFolders(folders);
    TransitionsRepository().loadFolders(folders);
    TextPresetsRepository(false).loadFolders(folders);
    for (const MediaFolder &folder : qAsConst(folders)) {
        if (!folder.iconPath.isEmpty())
            paths.insert(folder.iconPath);
    }
    // 80 distinct paths. The count comes first because the loop below would pass on an empty set.
    EXPECT_EQ(paths.size(), 21 + 10 + 25 + 24); // filters, motion, text presets, transitions and the slides folder
    for (const QString &path : qAsConst(paths))
        EXPECT_TRUE(resourceLoads(path)) << path.toStdString();
}

TEST(PresetItemFromJson, KindAndRequiredKeys)
{
    // In the first row both keys hold valid presets and the effect wins, not the transition. In
    // the second the transition is a number, so it is passed over and the texteffect is used. A
    // missing name or a uid that is no string rejects the preset, and a rejected item keeps
    // UndefinedClip.
    const struct
    {
        const char *json;
        bool ok;
        int clipType;
    } cases[] = {
        {R"({"effect": {"uid": "u", "name": "n"}, "transition": {"uid": "t", "name": "t"}})", true, Enums::EffectClip},
        {R"({"transition": 5, "texteffect": {"uid": "u", "name": "n"}})", true, Enums::TextClip},
        {R"({"video": {"uid": "u", "name": "n"}})", true, Enums::VideoClip},
        {R"({"photo": {"uid": "u", "name": "n"}})", true, Enums::PhotoClip},
        {R"({"transition": {"uid": "u", "name": "n"}})", true, Enums::TransitionClip},
        {R"({})", false, Enums::UndefinedClip},
        {R"([1, 2])", false, Enums::UndefinedClip},
        {R"({"other": {"uid": "u", "name": "n"}})", false, Enums::UndefinedClip},
        {R"({"effect": {"uid": "u"}})", false, Enums::UndefinedClip},
        {R"({"effect": {"uid": 7, "name": "n"}})", false, Enums::UndefinedClip},
        {"not json", false, Enums::UndefinedClip},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        // Starts as the opposite of the expected result, so a call that never sets ok fails in
        // each row.
        bool ok = !c.ok;
        const MediaLibraryItem item = parse(c.json, -1, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(item.clipType, c.clipType);
    }
    EXPECT_EQ(parse(R"({"effect": {"uid": "u", "name": "n"}})").uuid, QStringLiteral("u")); // no ok pointer
}

TEST(PresetItemFromJson, FeatureLevel)
{
    // The level is spliced into the JSON as written, so it can also be a string or a fraction. A
    // preset passes when its level is not above the maximum: 0 passes with 0, while 1, 1.5 and the
    // string "1" do not. A maximum of -1 lets level 1 through.
    const struct
    {
        const char *level;
        int maximum;
        bool ok;
    } cases[] = {{"1", 0, false},     {"1", -1, true},   {"1", 1, true},      {"0", 0, true},
                 {"\"1\"", 0, false}, {"1.5", 0, false}, {"1.5", 10000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.level) + " max " + std::to_string(c.maximum));
        const QByteArray json =
            QByteArray(R"({"texteffect": {"uid": "u", "name": "n", "feature_level": )") + c.level + "}}";
        bool ok = false;
        const MediaLibraryItem item = presetItemFromJson(QJsonDocument::fromJson(json), c.maximum, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_TRUE(item.properties.isEmpty()); // the level is never stored
    }
}

TEST(PresetItemFromJson, LegacyProperties)
{
    // Twelve entries leave eight properties: the null value, the entry without a name and the bare
    // 5 are dropped, and the two named Later share one key.
    const MediaLibraryItem item = parse(R"({"effect": {"uid": "u", "name": "n", "legacy_props": [
        {"legacy_name": "Colour", "legacy_value": "#10000000"},
        {"legacy_name": "Number", "legacy_value": 4},
        {"legacy_name": "Guid", "legacy_value": "{A3B445C3-868C-452E-8818-447A27B8DCF0}"},
        {"legacy_name": "Null", "legacy_value": null},
        {"legacy_name": "TextPosition", "legacy_value": "LeftTop"},
        {"legacy_name": "textposition", "legacy_value": "LeftTop"},
        {"legacy_name": "Flag", "legacy_value": true},
        {"legacy_name": "Named", "legacy_value": "red"},
        {"legacy_name": "Later", "legacy_value": 1},
        {"legacy_name": "Later", "legacy_value": 2},
        {"legacy_value": 3},
        5
    ]}})");
    // Qt reads eight hex digits as alpha, red, green, blue, so #10000000 is black with alpha 0x10,
    // which is 16.
    EXPECT_EQ(item.properties.value("Colour"), QVariant(QColor(0, 0, 0, 16)));
    // JSON numbers arrive as doubles, even whole ones, so code reading this property must not
    // expect an int type.
    EXPECT_EQ(item.properties.value("Number").userType(), QMetaType::Double);
    EXPECT_EQ(item.properties.value("Number").toDouble(), 4.0);
    EXPECT_EQ(item.properties.value("Guid"), QVariant(QStringLiteral("{A3B445C3-868C-452E-8818-447A27B8DCF0}")));
    EXPECT_FALSE(item.properties.contains("Null"));
    // Only the exact spelling TextPosition turns the text into the enum; the lower-case name below
    // keeps it as a string.
    const QVariant position = item.properties.value("TextPosition");
    EXPECT_EQ(position.userType(), qMetaTypeId<ClipProperties::PositionEnum>());
    EXPECT_EQ(position.value<ClipProperties::PositionEnum>(), ClipProperties::Position_LeftTop);
    EXPECT_EQ(item.properties.value("textposition"), QVariant(QStringLiteral("LeftTop")));
    EXPECT_EQ(item.properties.value("Flag"), QVariant(true));
    EXPECT_EQ(item.properties.value("Named"), QVariant(QColor(Qt::red)));
    // Of two entries with the same name the later one wins.
    EXPECT_EQ(item.properties.value("Later").toDouble(), 2.0);
    EXPECT_EQ(item.properties.size(), 8);
}

TEST(PresetItemFromJson, OptionalKeysOfTheWrongTypeAreIgnored)
{
    // Each optional key here has the wrong type; all are left out instead of being converted, so
    // the number 5 does not become an icon path.
    MediaLibraryItem item = parse(R"({"effect": {"uid": "u", "name": "n", "icon": 5, "presentation_point": "x",
        "legacy_props": {}, "shaders": "s", "parent_id": 1, "folders": "f"}})");
    EXPECT_TRUE(item.properties.isEmpty());
    EXPECT_TRUE(item.folders.isEmpty());

    // Right types with odd contents. An empty icon is still stored. For the shader the 5 is
    // skipped and the first string is taken, though it is empty and a filled one follows. The
    // folders start with parent_id, followed by the strings of the list in order, without the 7.
    item = parse(R"({"effect": {"uid": "u", "name": "n", "icon": "", "presentation_point": 0.25,
        "shaders": [5, "", "{GUID}"], "parent_id": "", "folders": ["a", 7, "b"]}})");
    EXPECT_EQ(item.properties.value(PropertyKeys::IconPath), QVariant(QString()));
    EXPECT_EQ(item.properties.value(LibraryItemKeys::PresentationPoint), QVariant(0.25));
    EXPECT_EQ(item.properties.value(LibraryItemKeys::ShaderId), QVariant(QString()));
    EXPECT_EQ(item.folders, QStringList({QString(), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(PresetItemFromJson, QuirkyUidsAreKeptAsWritten)
{
    // The uid is kept as plain text. This one has a second closing brace and the next has seven
    // digits in its first group instead of eight; neither would come back unchanged from a trip
    // through QUuid, and lookups by the written uid would then miss.
    EXPECT_EQ(parse(R"({"effect": {"uid": "{59B978EE-3D7D-4C36-8468-4899FFE507A3}}", "name": "n"}})").uuid,
              QStringLiteral("{59B978EE-3D7D-4C36-8468-4899FFE507A3}}"));
    EXPECT_EQ(parse(R"({"effect": {"uid": "{ADCD909-035E-44E1-B341-08834ED9D896}", "name": "n"}})").uuid,
              QStringLiteral("{ADCD909-035E-44E1-B341-08834ED9D896}"));
}

TEST(MediaLibraryItem, DisplayTitle)
{
    // Going up in priority: the untranslated title, its translation once a context is set, and the
    // item's own title over both. The Russian results need the program's translation to be loaded.
    MediaLibraryItem item;
    item.untranslatedTitle = QStringLiteral("Sepia");
    EXPECT_EQ(item.displayTitle(), QStringLiteral("Sepia")); // no context
    item.translationContext = QStringLiteral("Repositories_Filters");
    EXPECT_EQ(item.displayTitle(), QStringLiteral("Сепия"));
    item.title = QStringLiteral("Мой фильтр");
    EXPECT_EQ(item.displayTitle(), QStringLiteral("Мой фильтр"));

    // A source text that is already Russian comes out as it is, even with a context set.
    MediaLibraryItem silence;
    silence.translationContext = QStringLiteral("Repositories_Audio");
    silence.untranslatedTitle = QStringLiteral("Без звука");
    EXPECT_EQ(silence.displayTitle(), QStringLiteral("Без звука"));
}

TEST(MediaLibraryItem, Factories)
{
    const MediaLibraryItem item;
    EXPECT_EQ(item.clipType, Enums::UndefinedClip);
    EXPECT_TRUE(item.previewEnabled);
    EXPECT_EQ(item.appliedOrder, -1);
    EXPECT_EQ(item.brush.style(), Qt::NoBrush);

    const MediaLibraryItem added = newLibraryItem();
    // The round trip shows the uuid is in QUuid's own notation. A null uuid would survive that as
    // well, hence the second check.
    EXPECT_TRUE(QUuid::fromString(added.uuid).toString() == added.uuid && !QUuid(added.uuid).isNull());
    EXPECT_TRUE(added.timeAdded.isValid());
    EXPECT_TRUE(added.canPlay && added.canPlaceOnTimeline && added.canRename && added.canRemove &&
                added.canShowInShell);
    EXPECT_NE(newLibraryItem().uuid, added.uuid);

    // Unlike a preset read from JSON, which stores an empty icon, a builtin item made with an
    // empty icon path gets no IconPath property at all; the last check shows that a given path is
    // stored.
    const MediaLibraryItem builtin =
        builtinLibraryItem(Enums::ColorClip, QStringLiteral("{id}"), QStringLiteral("Repositories_Colors"),
                           QStringLiteral("White"), QString(), QStringLiteral("{folder}"));
    EXPECT_EQ(builtin.folders, QStringList{QStringLiteral("{folder}")});
    EXPECT_FALSE(builtin.properties.contains(PropertyKeys::IconPath));
    EXPECT_FALSE(builtin.canPlay || builtin.canRemove);
    EXPECT_EQ(builtinLibraryItem(Enums::ColorClip, {}, {}, {}, QStringLiteral(":/i.svg"), {})
                  .properties.value(PropertyKeys::IconPath),
              QVariant(QStringLiteral(":/i.svg")));
}
