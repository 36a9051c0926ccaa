#include "library/medialibraryitem.h"

#include "foundation/propertykeys.h"
#include "library/builtinnames.h"

#include <QUuid>

QString MediaLibraryItem::displayTitle() const
{
    if (!title.isEmpty())
        return title;
    if (!translationContext.isEmpty() && !untranslatedTitle.isEmpty())
        return translateBuiltinName(translationContext, untranslatedTitle);
    return untranslatedTitle;
}

MediaLibraryItem newLibraryItem()
{
    MediaLibraryItem item;
    item.uuid = QUuid::createUuid().toString(QUuid::WithBraces);
    item.timeAdded = QDateTime::currentDateTime();
    item.canPlay = true;
    item.canPlaceOnTimeline = true;
    item.canRename = true;
    item.canRemove = true;
    item.canShowInShell = true;
    return item;
}

MediaLibraryItem builtinLibraryItem(Enums::ClipType clipType, const QString &uuid, const QString &translationContext,
                                    const QString &untranslatedTitle, const QString &iconPath,
                                    const QString &folderUuid)
{
    MediaLibraryItem item;
    item.clipType = clipType;
    item.uuid = uuid;
    item.translationContext = translationContext;
    item.untranslatedTitle = untranslatedTitle;
    item.folders << folderUuid;
    if (!iconPath.isEmpty())
        item.properties.insert(PropertyKeys::IconPath, iconPath);
    return item;
}
