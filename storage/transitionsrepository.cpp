/*
 * Hands a folder of transition presets to the shared ordered loader together with the favourites
 * stored under one key, writes changed favourites back under that key, and lists the folders the
 * items are shown in.
 */
#include "storage/transitionsrepository.h"

#include "library/mediaitemsuuids.h"
#include "storage/presetfile.h"

namespace {
// One string shared by the items and the Slides folder; being static, it outlives each reference
// handed out.
const QString &transitionsContext()
{
    static const QString context = QStringLiteral("Repositories_Transitions");
    return context;
}
} // namespace

TransitionsRepository::TransitionsRepository(QObject *parent)
    : BaseMediaRepository(parent)
    , m_folder(QStringLiteral(":/builtin/transitions"))
{
}

void TransitionsRepository::loadItems(QVector<MediaLibraryItem> &items)
{
    loadOrderedPresetFolder(m_folder, -1, transitionsContext(), loadFavorites(QStringLiteral("transitions")), items);
}

void TransitionsRepository::updateFavorites(const QVector<MediaLibraryItem> &items)
{
    // The key must stay the one loadItems reads, or saved favourites would not be found again.
    saveFavorites(favoriteUuids(items), QStringLiteral("transitions"));
}

void TransitionsRepository::loadFolders(QVector<MediaFolder> &folders)
{
    // Appended to what the caller already holds; only Slides carries a context and an icon.
    folders << MediaFolder{MediaItemsUuids::AllFolder, QStringLiteral("All"), QString(), QString()}
            << MediaFolder{MediaItemsUuids::FavoritesFolder, QStringLiteral("Favorites"), QString(), QString()}
            << MediaFolder{MediaItemsUuids::TransitionsFolder, QStringLiteral("General"), QString(), QString()}
            << MediaFolder{MediaItemsUuids::SlidesFolder, QStringLiteral("Slides"), transitionsContext(),
                           QStringLiteral(":/svg/transition-icon-slides.svg")};
}
