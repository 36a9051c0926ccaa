/*
 * Supplies the built-in text effects as library items, read from a Qt resource folder through the
 * shared ordered preset loader, and offers one folder for them.
 */
#include "storage/textpresetsrepository.h"

#include "library/mediaitemsuuids.h"
#include "storage/presetfile.h"

TextPresetsRepository::TextPresetsRepository(bool limitedTextEffects, QObject *parent)
    : BaseMediaRepository(parent)
    , m_limitedTextEffects(limitedTextEffects)
    , m_folder(QStringLiteral(":/builtin/texteffects"))
{
}

void TextPresetsRepository::loadItems(QVector<MediaLibraryItem> &items)
{
    loadOrderedPresetFolder(m_folder, m_limitedTextEffects ? 0 : -1, QStringLiteral("Repositories_TextPresets"),
                            QStringList(), items);
}

void TextPresetsRepository::loadFolders(QVector<MediaFolder> &folders)
{
    // Appended, so folders already in the caller's list stay.
    folders << MediaFolder{MediaItemsUuids::AllFolder, QStringLiteral("All"), QString(), QString()};
}
