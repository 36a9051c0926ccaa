/*
 * Builds the library's filter list from preset JSON files and keeps the user's favourite marks on
 * it. Loading reads the saved favourite uuids once, then walks the resource folder and its
 * subfolders, turning each accepted file into an item and ordering the result folder by folder.
 * Saving goes the other way: it takes the uuids from the items it is given, so it needs no earlier
 * load.
 */
#include "storage/effectrepository.h"

#include "library/mediaitemsuuids.h"
#include "storage/presetfile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString &filtersContext()
{
    // Built at the first call and kept until the program ends, so returning a reference is valid.
    static const QString context = QStringLiteral("Repositories_Filters");
    return context;
}

// The display order of the filters; those not named follow by name.
const QStringList &filterOrder()
{
    static const QStringList order = {
        QStringLiteral("No effect"),     QStringLiteral("TiltShift"),       QStringLiteral("Black & White"),
        QStringLiteral("Old Movie"),     QStringLiteral("Vintage"),         QStringLiteral("Telescopic Blur"),
        QStringLiteral("Fish-Eye"),      QStringLiteral("Anti Fish-Eye"),   QStringLiteral("VHS Random"),
        QStringLiteral("Blur"),          QStringLiteral("Pixelate"),        QStringLiteral("Color Bokeh"),
        QStringLiteral("Water Color"),   QStringLiteral("Sepia"),           QStringLiteral("Snowflakes"),
        QStringLiteral("Split screen"),  QStringLiteral("PopArt"),          QStringLiteral("Hue Shift"),
        QStringLiteral("Red Isolation"), QStringLiteral("Green Isolation"), QStringLiteral("Blue Isolation"),
    };
    return order;
}

} // namespace

EffectRepository::EffectRepository(QObject *parent)
    : BaseMediaRepository(parent)
    , m_folder(QStringLiteral(":/builtin/effects"))
{
}

void EffectRepository::loadItems(QVector<MediaLibraryItem> &items)
{
    // This key must stay the same as the one in updateFavorites, or saved favourites are not found
    // at the next load.
    walkFolder(m_folder, loadFavorites(QStringLiteral("effects")), items);
}

void EffectRepository::walkFolder(const QString &folder, const QStringList &favorites,
                                  QVector<MediaLibraryItem> &items) const
{
    // Each folder has a map of its own, and a subfolder adds its items during the recursive call,
    // so they come before those of the folder that holds it. The order list therefore sorts within
    // a folder, not across the whole tree.
    QMap<QString, MediaLibraryItem> byName;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*")}, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // Fashion ships but is not offered.
        if (entry.fileName() == QLatin1String("Fashion.json"))
            continue;
        if (entry.isDir()) {
            walkFolder(entry.filePath(), favorites, items);
            continue;
        }
        // Runs after the folder check, so a subfolder is entered whatever its name ends with.
        if (!entry.suffix().endsWith(QLatin1String("json"), Qt::CaseInsensitive))
            continue;
        const QJsonDocument doc = readPresetJson(entry.filePath());
        if (!doc.isObject())
            continue;
        // The filters' own order file is shipped, but the list in code decides their order.
        if (entry.fileName().compare(QLatin1String("#order.json"), Qt::CaseInsensitive) == 0)
            continue;
        bool ok = false;
        MediaLibraryItem item = presetItemFromJson(doc, -1, &ok);
        if (!ok)
            continue;
        item.translationContext = filtersContext();
        if (favorites.contains(item.uuid))
            item.folders << MediaItemsUuids::FavoritesFolder;
        // The key is the untranslated title, the form filterOrder lists. Of two files in one
        // folder with the same title, the one read later replaces the other.
        byName.insert(item.untranslatedTitle, item);
    }
    appendInPresetOrder(items, byName, filterOrder());
}

void EffectRepository::updateFavorites(const QVector<MediaLibraryItem> &items)
{
    saveFavorites(favoriteUuids(items), QStringLiteral("effects"));
}

void EffectRepository::loadFolders(QVector<MediaFolder> &folders)
{
    // The favourites entry uses the id that walkFolder adds to favourite items, which is what ties
    // them to it.
    folders << MediaFolder{MediaItemsUuids::AllFolder, QStringLiteral("All"), QString(), QString()}
            << MediaFolder{MediaItemsUuids::FavoritesFolder, QStringLiteral("Favorites"), QString(), QString()}
            << MediaFolder{MediaItemsUuids::FiltersFolder, QStringLiteral("General"), QString(), QString()};
}
