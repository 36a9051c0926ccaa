/*
 * Reads preset files into media library items and puts them in the order a folder asks for.
 * loadOrderedPresetFolder drives the rest: it parses each JSON file, has presetItemFromJson build
 * the item, collects the accepted items in a map by untranslated title, and lets
 * appendInPresetOrder move them to the caller's list. A file that cannot be read, parsed or
 * accepted is passed over without stopping the others.
 */
#include "storage/presetfile.h"

#include "document/clipproperties.h"
#include "document/propertyfunctions.h"
#include "foundation/globalconstants.h"
#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr QLatin1String ParentIdKey("parent_id");

// A feature level that is not a whole number counts as one no limit lets through.
constexpr int UnreadableFeatureLevel = 9999;

// The table's order decides, not the file's: a root holding both a photo and a video object is
// read as video. A key whose value is not an object is passed over. The outputs are left untouched
// when nothing matches.
bool findKindObject(const QJsonObject &root, QJsonObject *kindObject, Enums::ClipType *clipType)
{
    const struct
    {
        QLatin1String key;
        Enums::ClipType type;
    } kinds[] = {{PresetKeys::Video, Enums::VideoClip},
                 {PresetKeys::Photo, Enums::PhotoClip},
                 {PresetKeys::Effect, Enums::EffectClip},
                 {PresetKeys::Transition, Enums::TransitionClip},
                 {PresetKeys::TextEffect, Enums::TextClip}};
    for (const auto &kind : kinds) {
        const QJsonValue value = root.value(kind.key);
        if (value.isObject()) {
            *kindObject = value.toObject();
            *clipType = kind.type;
            return true;
        }
    }
    return false;
}

// Colours travel as text ("#10000000" is black at alpha 16); the text position as its enum name.
QVariant legacyPropertyValue(const QString &name, const QJsonValue &jsonValue)
{
    // Qt would make whole numbers 64-bit integers; the effects read every number as a double.
    const QVariant value = jsonValue.isDouble() ? QVariant(jsonValue.toDouble()) : jsonValue.toVariant();
    const QString text = value.toString();
    // Any string QColor understands becomes a colour, names such as "red" included, whatever the
    // property is called.
    if (value.type() == QVariant::String && QColor::isValidColor(text))
        return QColor(text);
    if (name == PropertyKeys::TextPosition)
        return QVariant::fromValue(positionFromString(text));
    return value;
}

// Entries lacking a name or a value, or with a null value, are skipped one by one, so a bad entry
// does not cost the preset its other properties.
void readLegacyProperties(const QJsonValue &legacyProps, MediaLibraryItem &item)
{
    if (!legacyProps.isArray())
        return;
    const QJsonArray entries = legacyProps.toArray();
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        if (!object.contains(PresetKeys::LegacyValue) || !object.contains(PresetKeys::LegacyName))
            continue;
        const QJsonValue value = object.value(PresetKeys::LegacyValue);
        if (value.isNull() || value.isUndefined())
            continue;
        const QString name = object.value(PresetKeys::LegacyName).toString();
        item.properties.insert(name, legacyPropertyValue(name, value));
    }
}

} // namespace

MediaLibraryItem presetItemFromJson(const QJsonDocument &doc, int maxFeatureLevel, bool *ok)
{
    // Stays false through every early return below, so a caller can tell a rejected preset from an
    // accepted one; the item returned then is still a default one.
    if (ok)
        *ok = false;
    MediaLibraryItem item;
    const QJsonObject root = doc.object();
    // A document that is null or holds an array also gives an empty object here.
    if (root.isEmpty())
        return item;

    QJsonObject kind;
    Enums::ClipType clipType = Enums::UndefinedClip;
    if (!findKindObject(root, &kind, &clipType))
        return item;
    const QJsonValue uid = kind.value(PresetKeys::Uid);
    const QJsonValue name = kind.value(PresetKeys::Name);
    if (!uid.isString() || !name.isString())
        return item;
    // A negative maximum switches the limit off, and a preset without a level passes any limit.
    // The maximum itself is still allowed: with 2, level 2 passes and level 3 is rejected. A level
    // written as text or as 2.5 takes the unreadable value.
    if (maxFeatureLevel >= 0 && kind.contains(PresetKeys::FeatureLevel)) {
        const int featureLevel = kind.value(PresetKeys::FeatureLevel).toInt(UnreadableFeatureLevel);
        if (maxFeatureLevel < featureLevel)
            return item;
    }

    item.clipType = clipType;
    item.uuid = uid.toString();
    item.untranslatedTitle = name.toString();

    const QJsonValue icon = kind.value(PresetKeys::Icon);
    if (icon.isString())
        item.properties.insert(PropertyKeys::IconPath, icon.toString());
    const QJsonValue presentationPoint = kind.value(PresetKeys::PresentationPoint);
    if (presentationPoint.isDouble())
        item.properties.insert(LibraryItemKeys::PresentationPoint, presentationPoint.toDouble(-1.0));

    readLegacyProperties(kind.value(PresetKeys::LegacyProps), item);

    const QJsonValue shaders = kind.value(PresetKeys::Shaders);
    if (shaders.isArray()) {
        const QJsonArray list = shaders.toArray();
        // Only the first string in the list is used; entries of another kind before it are passed
        // over.
        for (const QJsonValue &shader : list) {
            if (shader.isString()) {
                item.properties.insert(LibraryItemKeys::ShaderId, shader.toString());
                break;
            }
        }
    }

    // The parent goes in ahead of the listed folders. Nothing is compared, so an id given in both
    // places is added twice.
    const QJsonValue parentId = kind.value(ParentIdKey);
    if (parentId.isString())
        item.folders << parentId.toString();
    const QJsonValue folders = kind.value(PresetKeys::Folders);
    if (folders.isArray()) {
        const QJsonArray list = folders.toArray();
        for (const QJsonValue &folder : list) {
            if (folder.isString())
                item.folders << folder.toString();
        }
    }

    if (ok)
        *ok = true;
    return item;
}

// A file that cannot be opened and one that does not parse both give a null document, which
// callers see as having no object.
QJsonDocument readPresetJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonDocument();
    return QJsonDocument::fromJson(file.readAll());
}

// A missing or malformed list gives an empty order, which leaves the presets sorted by name.
// Entries that are not strings are dropped.
QStringList presetOrder(const QJsonDocument &orderFile)
{
    QStringList order;
    const QJsonValue list = orderFile.object().value(QLatin1String("order"));
    if (!list.isArray())
        return order;
    const QJsonArray names = list.toArray();
    for (const QJsonValue &name : names) {
        if (name.isString())
            order << name.toString();
    }
    return order;
}

void appendInPresetOrder(QVector<MediaLibraryItem> &items, QMap<QString, MediaLibraryItem> &byName,
                         const QStringList &order)
{
    // An item is erased from the map once placed, so a name repeated in the order adds it only
    // once, and names without an item are ignored. With items A, B and C and the order B, X, B the
    // result is B, A, C. Items already in the list stay in front.
    for (const QString &name : order) {
        const auto it = byName.find(name);
        if (it == byName.end())
            continue;
        items << it.value();
        byName.erase(it);
    }
    // QMap keeps its keys in QString's order: plain code-unit comparison.
    for (const MediaLibraryItem &item : qAsConst(byName))
        items << item;
    byName.clear();
}

void loadOrderedPresetFolder(const QString &folder, int maxFeatureLevel, const QString &translationContext,
                             const QStringList &favorites, QVector<MediaLibraryItem> &items)
{
    const QDir dir(folder);
    // Sorting the file names would be wasted work, since the map and the order file settle the
    // final sequence.
    QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Unsorted);
    QStringList order;
    // Taking the order file out of the list keeps it from being read as a preset, and the number
    // removed tells whether the folder has one at all.
    if (files.removeAll(PresetKeys::OrderFile) > 0)
        order = presetOrder(readPresetJson(dir.filePath(PresetKeys::OrderFile)));

    QMap<QString, MediaLibraryItem> byName;
    for (const QString &fileName : qAsConst(files)) {
        const QJsonDocument doc = readPresetJson(dir.filePath(fileName));
        if (!doc.isObject())
            continue;
        bool ok = false;
        MediaLibraryItem item = presetItemFromJson(doc, maxFeatureLevel, &ok);
        if (!ok)
            continue;
        item.translationContext = translationContext;
        // The favourites folder is added to the item's own folders, so a favourite stays listed
        // under those too.
        if (favorites.contains(item.uuid))
            item.folders << MediaItemsUuids::FavoritesFolder;
        // The title is the key, so the order file must name presets by their untranslated title
        // and not by file name. Files sharing a title leave one item, the one read last.
        byName.insert(item.untranslatedTitle, item);
    }
    appendInPresetOrder(items, byName, order);
}
