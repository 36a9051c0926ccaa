#pragma once

#include "document/clipproperties.h"
#include "document/clippropertystore.h"
#include "document/transitioninfo.h"
#include "foundation/enums.h"
#include "foundation/time.h"
#include "library/medialibraryitem.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariant>

// The value encodings of the project file "document.json", shared by its reader and its writer.
//
// Every function is a pure conversion (no state; the only look at the disk is whether a library
// item's file exists) and is safe on any thread. A photo stored without its rotation gets it from
// the loader, which reads the picture after decoding. The readers accept any JSON value, of any type, and
// never fail: a member of the wrong type or a missing member reads as the documented default, so a
// damaged file can make a project look odd but never crash the program.
//
// Writer side (toJson): what each kind of value becomes.
//   timeToJson            Time          -> "50000000" (decimal ticks; invalid Time as the int64 minimum)
//   timestampToJson       QDateTime     -> "1700000000000" (decimal milliseconds since the epoch, UTC)
//   rectToJson            QRectF        -> {"X","Y","Width","Height"} doubles
//   sizeToJson            QSize         -> {"Width","Height"} integers
//   brushToJson           QBrush        -> {"Solid":"#aarrggbb"} or {"Gradient":[...],"X","Y","Width","Height"}
//   colorToJson           QColor        -> a solid brush of that colour
//   transitionToJson      TransitionInfo-> {"TransitionSize","ClipUuid","SiblingClipUuid"}
//   rotateFlipToJson, pipGeometryToJson, effectPropertiesToJson
//   valueToJson           QVariant      -> the generic rule for every property value (clips, tracks, items)
//   propertiesToJson      hash          -> an object of valueToJson; optionally leaving out empty arrays
//   libraryItemToJson     MediaLibraryItem -> a library item object
// Reader side (fromJson): the inverses, plus the key-driven decoders of the property objects:
//   clipPropertyFromJson, trackPropertyFromJson, libraryPropertyFromJson, effectPropertiesFromJson
//   (a key the decoder does not know gives an invalid QVariant for clips and tracks, the plain JSON value
//   for library items and effect parameters), libraryItemFromJson, and the older-file helpers
//   aspectRatioFromMeta, trackIndexesFromJson, clipTracksFromJson.
class ProjectJsonCodec
{
public:
    static QString timeToJson(Time time);
    // A value that is not a decimal integer text (or not a string at all) reads as 0.
    static Time timeFromJson(const QJsonValue &value);

    static QString timestampToJson(const QDateTime &dateTime);
    // The epoch (1970-01-01 00:00 UTC) when the text is not a number, as the writer gives an invalid
    // time: a damaged date sorts first instead of making the project's dates incomparable.
    static QDateTime timestampFromJson(const QJsonValue &value);

    static QJsonObject rectToJson(const QRectF &rect);
    static QRectF rectFromJson(const QJsonValue &value);
    static QJsonObject sizeToJson(const QSize &size);
    static QSize sizeFromJson(const QJsonValue &value);

    static QJsonObject brushToJson(const QBrush &brush);
    // "Solid" first, then "Gradient"; neither gives the empty brush.
    static QBrush brushFromJson(const QJsonValue &value);
    static QJsonObject colorToJson(const QColor &color);
    // A QColor, or an invalid QVariant when the value is not an object.
    static QVariant colorFromJson(const QJsonValue &value);

    static QJsonObject transitionToJson(const TransitionInfo &info);
    static TransitionInfo transitionFromJson(const QJsonValue &value);
    static QJsonObject rotateFlipToJson(const ClipProperties::RotateFlipStruct &value);
    static ClipProperties::RotateFlipStruct rotateFlipFromJson(const QJsonValue &value);
    static QJsonObject pipGeometryToJson(const ClipProperties::PiPGeometryStruct &value);
    static ClipProperties::PiPGeometryStruct pipGeometryFromJson(const QJsonValue &value);

    // Effect parameters keyed by parameter uuid; unknown parameters stay JSON values held in the variant.
    static QJsonObject effectPropertiesToJson(const QVariantHash &properties);
    static QVariantHash effectPropertiesFromJson(const QJsonValue &value);

    static QString frameScaleStrategyToString(Enums::FrameScaleStrategy strategy);
    static Enums::FrameScaleStrategy frameScaleStrategyFromString(const QString &text);

    // The generic rule for every stored property value.
    static QJsonValue valueToJson(const QVariant &value);
    // Every entry of the hash by valueToJson; with skipEmptyArrays, values that come out as [] are left out
    // (the clip rule).
    static QJsonObject propertiesToJson(const QHash<QString, QVariant> &properties, bool skipEmptyArrays);

    static QVariant clipPropertyFromJson(const QString &key, const QJsonValue &value);
    static QVariant trackPropertyFromJson(const QString &key, const QJsonValue &value);
    static QVariant libraryPropertyFromJson(const QString &key, const QJsonValue &value);
    // Each member decoded by its key; every key is kept, also one that decodes to no value.
    static QHash<QString, QVariant> clipPropertiesFromJson(const QJsonValue &value);
    // The same properties in the form a clip keeps them.
    static ClipPropertyStore clipPropertyStoreFromJson(const QJsonValue &value);
    static QHash<QString, QVariant> trackPropertiesFromJson(const QJsonValue &value);

    static QJsonObject libraryItemToJson(const MediaLibraryItem &item);
    // A value that is not an object reads as an empty object: an item with every default.
    static MediaLibraryItem libraryItemFromJson(const QJsonValue &value);

    // "AspectRatioV2" when present, else the older "AspectRatio" names, else the current ratio.
    static double aspectRatioFromMeta(const QJsonObject &meta, double current);
    // Older timelines: "TrackIndexes" (index text -> track uuid) and "ClipTracks" (clip -> track uuid).
    static QMap<int, QString> trackIndexesFromJson(const QJsonValue &value);
    static QHash<QString, QString> clipTracksFromJson(const QJsonValue &value);

    // Numbers as the file means them: a value that is not a finite number in range reads as 0.
    static int intFromJson(const QJsonValue &value);
    static double doubleFromJson(const QJsonValue &value);
    static QStringList stringListFromJson(const QJsonValue &value);
};
