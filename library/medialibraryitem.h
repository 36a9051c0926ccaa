#pragma once

#include "foundation/enums.h"

#include <QBrush>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLatin1String>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

// Property names that only library items carry (the media facts and "IconPath" are in PropertyKeys).
namespace LibraryItemKeys {
// Text presets: the point of the text's duration (0 up to but excluding 1) at which the player is
// positioned when the preset is shown.
constexpr QLatin1String PresentationPoint("PresentationPoint");
// Effects and transitions: the id of the compiled shader they run.
constexpr QLatin1String ShaderId("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}");
} // namespace LibraryItemKeys

// One entry of a media library: a user's media file, a built-in colour, an effect, a motion preset,
// a text preset or a transition. A plain value, copied freely; clips copy what they need of it.
struct MediaLibraryItem
{
    // An item of kind UndefinedClip stands for no item.
    Enums::ClipType clipType = Enums::UndefinedClip;
    // Identity; for built-ins the exact string of the preset file's "uid" (compared as written).
    QString uuid;
    // Uuids of the folders the item belongs to; an item may sit in several.
    QStringList folders;
    // The media file's name or the user's rename; wins over everything else when not empty.
    QString title;
    // Source-language title of a built-in item.
    QString untranslatedTitle;
    // Context under which untranslatedTitle is translated.
    QString translationContext;
    bool canPlay = false;
    bool canPlaceOnTimeline = false;
    bool canRename = false;
    bool canRemove = false;
    bool canShowInShell = false;
    // Substitute source for thumbnails and previews when set (a remuxed copy, for instance).
    QString aliasFilePath;
    QFileInfo file;
    QDateTime timeAdded;
    // Media facts ("Duration" as Time, "ImageSize", ...) and preset data ("IconPath", the shader id,
    // the legacy effect parameters).
    QHash<QString, QVariant> properties;
    // Some clip of the current document shows the item.
    bool isUsed = false;
    // The media file did not exist when the item was read.
    bool fileMissing = false;
    // Start of the running hover preview, milliseconds since the epoch.
    qint64 previewStart = 0;
    bool previewEnabled = true;
    // Position among the filters applied to the current clip (a badge when above 0).
    int appliedOrder = -1;
    // Fill of colour and gradient items.
    QBrush brush;

    // The title to show: the user's title, else the translated built-in title, else the untranslated one.
    QString displayTitle() const;
};

Q_DECLARE_METATYPE(MediaLibraryItem)

// A record for a file the user adds (or a media file re-imported from a package): a fresh braced uuid,
// added now, every permission granted.
MediaLibraryItem newLibraryItem();

// A record for a built-in colour, gradient or silence item: no permissions; the one folder given;
// "IconPath" set when iconPath is not empty.
MediaLibraryItem builtinLibraryItem(Enums::ClipType clipType, const QString &uuid, const QString &translationContext,
                                    const QString &untranslatedTitle, const QString &iconPath,
                                    const QString &folderUuid);
