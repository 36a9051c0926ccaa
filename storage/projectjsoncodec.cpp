/*
 * Turns the values of an editing project, such as the properties of clips, tracks and library
 * items, into JSON and back. Writing goes by the type a QVariant holds: valueToJson picks the form
 * and calls the small writers for times, rectangles, brushes and the like. Reading cannot go by
 * type, since a time and a title are both JSON strings, so the readers look at the property key to
 * choose a decoding. For clips this choice sits in one table, built at first use, which also tells
 * where ClipPropertyStore files the value. Missing or malformed input yields defaults instead of
 * an error, so a writer and its reader must agree on field names.
 */
#include "storage/projectjsoncodec.h"

#include "document/propertyfunctions.h"
#include "foundation/propertykeys.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPoint>
#include <QPointF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The readers pick a decoding by key; a key in none of these sets keeps no value.
const QSet<QString> &clipStringKeys()
{
    // Built on the first call and handed out by reference, so later look-ups neither copy nor
    // rebuild the set.
    static const QSet<QString> keys{PropertyKeys::TextPreset, PropertyKeys::CustomTitle, PropertyKeys::Html,
                                    PropertyKeys::FontFamily, PropertyKeys::TransitionPath};
    return keys;
}

// JSON has a single number type, so whether a number becomes an int or a double is settled by
// which set names its key.
const QSet<QString> &clipIntKeys()
{
    static const QSet<QString> keys{PropertyKeys::Volume,     PropertyKeys::Saturation, PropertyKeys::Hue,
                                    PropertyKeys::Brightness, PropertyKeys::Opacity,    PropertyKeys::Contrast,
                                    PropertyKeys::FreeRotate};
    return keys;
}

const QSet<QString> &clipBoolKeys()
{
    static const QSet<QString> keys{PropertyKeys::Autolevels,    PropertyKeys::Reverse,
                                    PropertyKeys::Loop,          PropertyKeys::PiP,
                                    PropertyKeys::Sticker,       PropertyKeys::BlurBackground,
                                    PropertyKeys::DetachedAudio, PropertyKeys::SmartAudioFade,
                                    PropertyKeys::Subtitle,      PropertyKeys::Voiceover};
    return keys;
}

// These values are decimal strings in the file. Without this set nothing would tell them from
// ordinary text.
const QSet<QString> &clipTimeKeys()
{
    static const QSet<QString> keys{PropertyKeys::ClipPos,      PropertyKeys::LeftTrimSize, PropertyKeys::RightTrimSize,
                                    PropertyKeys::ClipDuration, PropertyKeys::FadeIn,       PropertyKeys::FadeOut};
    return keys;
}

// A speed of 2.0 may stand in the file as plain 2; being listed here makes it come back as a
// double all the same.
const QSet<QString> &clipDoubleKeys()
{
    static const QSet<QString> keys{PropertyKeys::Speed, PropertyKeys::TextAnimationSpeed, PropertyKeys::TextSize};
    return keys;
}

// The size of this set also counts as spare room when clipPropertyStoreFromJson reserves space, so
// a key added here widens that reserve too.
const QSet<QString> &clipListKeys()
{
    static const QSet<QString> keys{PropertyKeys::VideoEffects, PropertyKeys::TextEffects, PropertyKeys::MotionEffects,
                                    PropertyKeys::LinkedClips};
    return keys;
}

// A track key outside this set is read as an invalid QVariant by trackPropertyFromJson, so a new
// track property has to be named here to survive loading.
const QSet<QString> &trackBoolKeys()
{
    static const QSet<QString> keys{PropertyKeys::Muted, PropertyKeys::SubtrackMuted, PropertyKeys::IsPiP,
                                    PropertyKeys::IsVoiceover, PropertyKeys::IsSubtitle};
    return keys;
}

// Effect parameters are known by identifier text. The match is exact, braces and upper case
// included, and a key listed here is decoded by colorFromJson.
const QSet<QString> &effectColorKeys()
{
    static const QSet<QString> keys{QStringLiteral("{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}"),
                                    QStringLiteral("{9F314EBC-1AFA-4B24-8F2E-2750FD9427F6}")};
    return keys;
}

// Looked up after the colour keys and before the double keys in effectPropertiesFromJson; an
// identifier placed in two sets would follow the earlier one.
const QSet<QString> &effectIntKeys()
{
    static const QSet<QString> keys{QStringLiteral("{487F6BE5-FD33-4B94-9488-753DD498CF25}"),
                                    QStringLiteral("{B598E4AD-8751-49E2-9E86-FDA957245D56}"),
                                    QStringLiteral("{C6BD5A2F-9123-4AC3-B677-F0FCF6358931}"),
                                    QStringLiteral("{F8E11A8E-38C0-4E24-BA73-866403222B91}"),
                                    QStringLiteral("{56AFDD84-4CDF-4A2F-A6B9-00B1DCBB13D3}")};
    return keys;
}

const QSet<QString> &effectDoubleKeys()
{
    static const QSet<QString> keys{QStringLiteral("{0FF89B0E-AFCA-48F2-9321-8CA7F36D92CC}"),
                                    QStringLiteral("{3656B173-606D-4AC2-8706-0C0EACED2662}"),
                                    QStringLiteral("{69784D41-6060-4808-B284-6531A172D59D}")};
    return keys;
}

// Index is the enum value.
const QStringList &shapeNames()
{
    static const QStringList names{QStringLiteral("Rect"), QStringLiteral("RoundRect"), QStringLiteral("Circle"),
                                   QStringLiteral("SourceAspect")};
    return names;
}

// The position in this list ties a name to its number: the writer uses at() and the reader
// indexOf(). Inserting or reordering entries would change what stored names mean, so new names
// belong at the end.
const QStringList &pipEffectNames()
{
    static const QStringList names{
        QStringLiteral("None"),     QStringLiteral("Pulsation"),    QStringLiteral("Quake"), QStringLiteral("Rotation"),
        QStringLiteral("Pendulum"), QStringLiteral("PendulumEdge"), QStringLiteral("Flare")};
    return names;
}

// Without a name the colour stays invalid, which is the counterpart of brushToJson writing an
// empty name for an invalid colour.
QColor colorFromName(const QString &name)
{
    QColor color;
    if (!name.isEmpty())
        color.setNamedColor(name);
    return color;
}

// Rebuilds a linear gradient from the object brushToJson writes. Stops may come in any sequence,
// since their Order field decides, and a missing position falls back to a vertical run from top to
// bottom.
QBrush gradientFromJson(const QJsonObject &object)
{
    // Holds a stop with its Order, which a QGradientStop has no room for, until the sorting is
    // done.
    struct Stop
    {
        int order;
        double point;
        QColor color;
    };
    QVector<Stop> stops;
    const QJsonArray array = object.value(QLatin1String("Gradient")).toArray();
    stops.reserve(array.size());
    for (const QJsonValue &element : array) {
        const QJsonObject stop = element.toObject();
        stops.append({ProjectJsonCodec::intFromJson(stop.value(QLatin1String("Order"))),
                      ProjectJsonCodec::doubleFromJson(stop.value(QLatin1String("Point"))),
                      colorFromName(stop.value(QLatin1String("Color")).toString())});
    }
    // A stable sort keeps stops with the same Order, for instance when the field is missing and
    // reads as 0, in the sequence of the file.
    std::stable_sort(stops.begin(), stops.end(), [](const Stop &a, const Stop &b) { return a.order < b.order; });

    // The default line goes from the middle of the top edge to the middle of the bottom edge, in
    // units where the painted shape is 1 by 1.
    QPointF start(0.5, 0.0);
    QPointF finalStop(0.5, 1.0);
    // The four numbers count only together; if one is missing, the others are ignored and the
    // default line stays.
    const bool placed = object.contains(QLatin1String("X")) && object.contains(QLatin1String("Y")) &&
                        object.contains(QLatin1String("Width")) && object.contains(QLatin1String("Height"));
    if (placed) {
        start = QPointF(ProjectJsonCodec::doubleFromJson(object.value(QLatin1String("X"))),
                        ProjectJsonCodec::doubleFromJson(object.value(QLatin1String("Y"))));
        // Width and Height hold the coordinates of the end point, not an extent. With X 0, Y 0,
        // Width 1, Height 1 the gradient runs from (0,0) to (1,1).
        finalStop = QPointF(ProjectJsonCodec::doubleFromJson(object.value(QLatin1String("Width"))),
                            ProjectJsonCodec::doubleFromJson(object.value(QLatin1String("Height"))));
    }
    QLinearGradient gradient(start, finalStop);
    QGradientStops gradientStops;
    for (const Stop &stop : stops) {
        // A position outside 0..1 is refused by the gradient; leave such a stop out quietly.
        if (stop.point >= 0.0 && stop.point <= 1.0)
            gradientStops.append({stop.point, stop.color});
    }
    // With no usable stop the gradient is left as constructed, and Qt then paints its default from
    // black to white.
    if (!gradientStops.isEmpty())
        gradient.setStops(gradientStops);
    return QBrush(gradient);
}

// The two overloads differ in number type only: this one writes whole numbers, the QPointF one
// keeps fractions.
QJsonObject pointToJson(const QPoint &point)
{
    return QJsonObject{{QStringLiteral("X"), point.x()}, {QStringLiteral("Y"), point.y()}};
}

QJsonObject pointToJson(const QPointF &point)
{
    return QJsonObject{{QStringLiteral("X"), point.x()}, {QStringLiteral("Y"), point.y()}};
}

// Elements go through valueToJson one by one, so a list may mix types and may hold further lists.
QJsonArray listToJson(const QVariantList &list)
{
    QJsonArray array;
    for (const QVariant &element : list)
        array.append(ProjectJsonCodec::valueToJson(element));
    return array;
}

} // namespace

// Ticks are written as text because a JSON number is a double, exact only up to 2^53:
// 9007199254740993 would come back as 9007199254740992.
QString ProjectJsonCodec::timeToJson(Time time)
{
    return QString::number(time.ticks());
}

// Expects the text form that timeToJson writes. A JSON number has no string value here, so it
// reads as 0 ticks, as does text such as "12x" or a number beyond 64 bits.
Time ProjectJsonCodec::timeFromJson(const QJsonValue &value)
{
    bool ok = false;
    const qint64 ticks = value.toString().toLongLong(&ok, 10);
    return Time(ok ? ticks : 0);
}

// Milliseconds since the epoch, as text for the same precision reason as ticks. An invalid date is
// written as 0.
QString ProjectJsonCodec::timestampToJson(const QDateTime &dateTime)
{
    return QString::number(dateTime.isValid() ? dateTime.toMSecsSinceEpoch() : 0);
}

// The instant is kept but not the time zone it was recorded in: the result is in UTC. Unreadable
// text gives the epoch itself.
QDateTime ProjectJsonCodec::timestampFromJson(const QJsonValue &value)
{
    bool ok = false;
    const qint64 msecs = value.toString().toLongLong(&ok, 10);
    return QDateTime::fromMSecsSinceEpoch(ok ? msecs : 0, Qt::UTC);
}

// Here Width and Height are a true extent, unlike the same field names in a gradient.
QJsonObject ProjectJsonCodec::rectToJson(const QRectF &rect)
{
    return QJsonObject{{QStringLiteral("X"), rect.x()},
                       {QStringLiteral("Y"), rect.y()},
                       {QStringLiteral("Width"), rect.width()},
                       {QStringLiteral("Height"), rect.height()}};
}

// A value that is no object acts as an empty one, so missing fields, or the whole rectangle, come
// out as 0.
QRectF ProjectJsonCodec::rectFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return QRectF(doubleFromJson(object.value(QLatin1String("X"))), doubleFromJson(object.value(QLatin1String("Y"))),
                  doubleFromJson(object.value(QLatin1String("Width"))),
                  doubleFromJson(object.value(QLatin1String("Height"))));
}

QJsonObject ProjectJsonCodec::sizeToJson(const QSize &size)
{
    return QJsonObject{{QStringLiteral("Width"), size.width()}, {QStringLiteral("Height"), size.height()}};
}

// Missing fields give 0, so absent data becomes a 0 by 0 size and not the -1 by -1 of a default
// QSize.
QSize ProjectJsonCodec::sizeFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return QSize(intFromJson(object.value(QLatin1String("Width"))), intFromJson(object.value(QLatin1String("Height"))));
}

// Writes one of two shapes that brushFromJson tells apart by key: Solid with a colour name, or
// Gradient with stops and end points.
QJsonObject ProjectJsonCodec::brushToJson(const QBrush &brush)
{
    const QGradient *gradient = brush.gradient();
    if (!gradient) {
        // The colour name puts alpha first: a half transparent red is written as #80ff0000.
        const QColor color = brush.color();
        return QJsonObject{{QStringLiteral("Solid"), color.isValid() ? color.name(QColor::HexArgb) : QString()}};
    }
    // Just linear gradients have a stored form. Another kind becomes an empty object, which reads
    // back as a default brush. This test is also what makes the cast below valid.
    if (gradient->type() != QGradient::LinearGradient)
        return QJsonObject();
    const auto *linear = static_cast<const QLinearGradient *>(gradient);
    QJsonObject object;
    QJsonArray stops;
    // Order numbers the stops 0, 1, 2 and so on, which lets the reader restore their sequence
    // without relying on array positions.
    int order = 0;
    for (const QGradientStop &stop : linear->stops()) {
        stops.append(QJsonObject{{QStringLiteral("Order"), order++},
                                 {QStringLiteral("Point"), stop.first},
                                 {QStringLiteral("Color"), stop.second.name(QColor::HexRgb)}});
    }
    if (!stops.isEmpty())
        object.insert(QStringLiteral("Gradient"), stops);
    object.insert(QStringLiteral("X"), linear->start().x());
    object.insert(QStringLiteral("Y"), linear->start().y());
    object.insert(QStringLiteral("Width"), linear->finalStop().x());
    object.insert(QStringLiteral("Height"), linear->finalStop().y());
    return object;
}

// Solid is tested first, so it wins if an object has both keys. With neither key the result is a
// default QBrush.
QBrush ProjectJsonCodec::brushFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (object.contains(QLatin1String("Solid")))
        return QBrush(colorFromName(object.value(QLatin1String("Solid")).toString()));
    if (object.contains(QLatin1String("Gradient")))
        return gradientFromJson(object);
    return QBrush();
}

// Goes through a solid brush, so a colour has the same stored shape as a solid brush and
// colorFromJson can reuse the brush reader.
QJsonObject ProjectJsonCodec::colorToJson(const QColor &color)
{
    return brushToJson(QBrush(color));
}

// Returns a QVariant and not a QColor so that absence can be told from a colour: null or plain
// text gives an invalid QVariant, while an object gives one that holds a QColor.
QVariant ProjectJsonCodec::colorFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return QVariant();
    return QVariant(brushFromJson(value).color());
}

// The stored names differ from the fields: dur goes to TransitionSize, libUuid to ClipUuid and
// overlappedClip to SiblingClipUuid. transitionFromJson undoes the same pairing, so change both
// together.
QJsonObject ProjectJsonCodec::transitionToJson(const TransitionInfo &info)
{
    return QJsonObject{{QStringLiteral("TransitionSize"), timeToJson(info.dur)},
                       {QStringLiteral("ClipUuid"), info.libUuid},
                       {QStringLiteral("SiblingClipUuid"), info.overlappedClip}};
}

TransitionInfo ProjectJsonCodec::transitionFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    TransitionInfo info;
    info.dur = timeFromJson(object.value(QLatin1String("TransitionSize")));
    info.libUuid = object.value(QLatin1String("ClipUuid")).toString();
    info.overlappedClip = object.value(QLatin1String("SiblingClipUuid")).toString();
    return info;
}

QJsonObject ProjectJsonCodec::rotateFlipToJson(const ClipProperties::RotateFlipStruct &value)
{
    return QJsonObject{{QStringLiteral("Angle"), value.angle},
                       {QStringLiteral("FlipH"), value.hFlip},
                       {QStringLiteral("FlipV"), value.vFlip}};
}

// The angle is rounded to a whole number by intFromJson, and a flip that is missing or not a JSON
// boolean counts as false.
ClipProperties::RotateFlipStruct ProjectJsonCodec::rotateFlipFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    ClipProperties::RotateFlipStruct result;
    result.angle = intFromJson(object.value(QLatin1String("Angle")));
    result.hFlip = object.value(QLatin1String("FlipH")).toBool();
    result.vFlip = object.value(QLatin1String("FlipV")).toBool();
    return result;
}

// Stores the shape and the effect by name, so the file does not depend on their numbers. Numbers
// outside the name lists are replaced by the first name.
QJsonObject ProjectJsonCodec::pipGeometryToJson(const ClipProperties::PiPGeometryStruct &value)
{
    QJsonObject object{{QStringLiteral("X"), value.x},
                       {QStringLiteral("Y"), value.y},
                       {QStringLiteral("Width"), value.width},
                       {QStringLiteral("Height"), value.height},
                       {QStringLiteral("Angle"), value.angle}};
    // Shapes 1 to 3 map to their names, while 0 and anything out of range become Rect; a shape of
    // 2 gives Circle and a shape of 9 gives Rect.
    const int shape = value.shapeType;
    object.insert(QStringLiteral("ShapeType"), shape >= 1 && shape <= 3 ? shapeNames().at(shape) : shapeNames().at(0));
    // The key is left out when there is no effect, and the reader takes a missing key as None. The
    // bounds check keeps at() inside the list of seven names, so 6 gives Flare and 7 gives None.
    const int effect = value.effectType;
    if (effect != Enums::None) {
        object.insert(QStringLiteral("PipEffectType"), effect > 0 && effect < pipEffectNames().size()
                                                           ? pipEffectNames().at(effect)
                                                           : QStringLiteral("None"));
    }
    return object;
}

ClipProperties::PiPGeometryStruct ProjectJsonCodec::pipGeometryFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    ClipProperties::PiPGeometryStruct result;
    result.x = doubleFromJson(object.value(QLatin1String("X")));
    result.y = doubleFromJson(object.value(QLatin1String("Y")));
    result.width = doubleFromJson(object.value(QLatin1String("Width")));
    result.height = doubleFromJson(object.value(QLatin1String("Height")));
    result.angle = doubleFromJson(object.value(QLatin1String("Angle")));
    // indexOf returns -1 for a missing or unknown name, and max turns that into 0, the first
    // entry. Thus "Circle" gives 2 and "Oval" gives 0.
    const int shape = shapeNames().indexOf(object.value(QLatin1String("ShapeType")).toString());
    result.shapeType = static_cast<Enums::PiPShapeType>(std::max(shape, 0));
    const int effect = pipEffectNames().indexOf(object.value(QLatin1String("PipEffectType")).toString());
    result.effectType = static_cast<Enums::PiPEffectType>(std::max(effect, 0));
    return result;
}

// The hash has no fixed order, but QJsonObject keeps its keys sorted, so equal properties give
// equal output.
QJsonObject ProjectJsonCodec::effectPropertiesToJson(const QVariantHash &properties)
{
    QJsonObject object;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        object.insert(it.key(), valueToJson(it.value()));
    return object;
}

// Decodes by identifier. An unlisted parameter is kept as a raw QJsonValue inside the QVariant,
// and valueToJson writes such a value out unchanged, so parameters this code does not know survive
// a load and save.
QVariantHash ProjectJsonCodec::effectPropertiesFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    QVariantHash result;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        if (effectColorKeys().contains(key))
            result.insert(key, colorFromJson(it.value()));
        else if (effectIntKeys().contains(key))
            result.insert(key, intFromJson(it.value()));
        else if (effectDoubleKeys().contains(key))
            result.insert(key, doubleFromJson(it.value()));
        else
            result.insert(key, QVariant::fromValue(it.value()));
    }
    return result;
}

QString ProjectJsonCodec::frameScaleStrategyToString(Enums::FrameScaleStrategy strategy)
{
    return strategy == Enums::Crop ? QStringLiteral("Crop") : QStringLiteral("Fit");
}

// The comparison is case-sensitive, and any text other than Crop, including none, means Fit.
Enums::FrameScaleStrategy ProjectJsonCodec::frameScaleStrategyFromString(const QString &text)
{
    return text == QLatin1String("Crop") ? Enums::Crop : Enums::Fit;
}

// Chooses the JSON form from the type held in the QVariant. Types registered at run time are
// compared one by one since their ids are not usable as case labels; built-in types follow in the
// switch.
QJsonValue ProjectJsonCodec::valueToJson(const QVariant &value)
{
    // An invalid QVariant becomes null, so its key stays in the written object instead of
    // vanishing.
    if (!value.isValid())
        return QJsonValue(QJsonValue::Null);
    const int type = value.userType();
    if (type == qMetaTypeId<TransitionInfo>())
        return transitionToJson(value.value<TransitionInfo>());
    if (type == qMetaTypeId<Time>())
        return timeToJson(value.value<Time>());
    if (type == qMetaTypeId<ClipProperties::RotateFlipStruct>())
        return rotateFlipToJson(value.value<ClipProperties::RotateFlipStruct>());
    if (type == qMetaTypeId<ClipProperties::PiPGeometryStruct>())
        return pipGeometryToJson(value.value<ClipProperties::PiPGeometryStruct>());
    if (type == qMetaTypeId<ClipProperties::PositionEnum>())
        return positionToString(value.value<ClipProperties::PositionEnum>());
    if (type == qMetaTypeId<Enums::FrameScaleStrategy>())
        return frameScaleStrategyToString(value.value<Enums::FrameScaleStrategy>());
    // A held JSON value is a registered type too, but goes back out as itself.
    if (type == QMetaType::QJsonValue)
        return value.value<QJsonValue>();
    // Must come after the checks for known registered types, whose ids also lie in this range. A
    // type not handled above has no stored form and is written as null.
    if (type >= QMetaType::User)
        return QJsonValue(QJsonValue::Null);
    switch (type) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    // As text, because a double cannot hold every 64-bit number exactly.
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::QVariantList:
        return listToJson(value.toList());
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QRectF:
        return rectToJson(value.toRectF());
    case QMetaType::QSize:
        return sizeToJson(value.toSize());
    case QMetaType::QPoint:
        return pointToJson(value.toPoint());
    case QMetaType::QPointF:
        return pointToJson(value.toPointF());
    case QMetaType::QBrush:
        return brushToJson(value.value<QBrush>());
    case QMetaType::QColor:
        return colorToJson(value.value<QColor>());
    // Remaining built-in types take Qt's own conversion.
    default:
        return QJsonValue::fromVariant(value);
    }
}

// With skipEmptyArrays set, a property that converts to an empty array is left out. The test is
// made on the converted value, so it covers a QStringList and a QVariantList alike; nulls and
// empty strings are still written.
QJsonObject ProjectJsonCodec::propertiesToJson(const QHash<QString, QVariant> &properties, bool skipEmptyArrays)
{
    QJsonObject object;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QJsonValue json = valueToJson(it.value());
        if (skipEmptyArrays && json.isArray() && json.toArray().isEmpty())
            continue;
        object.insert(it.key(), json);
    }
    return object;
}

namespace {

// How a clip property of the file is decoded, found by one look-up of its key.
enum class ClipDecoding {
    String,
    Int,
    Bool,
    Time,
    Transition,
    Brush,
    Color,
    RotateFlip,
    PiPGeometry,
    Rect,
    Double,
    EffectProperties,
    StringList,
    TextPosition,
    FrameScaleStrategy
};

// What the table knows of one key, so that reading a property costs a single hash look-up instead
// of a search through the sets in turn.
struct ClipKeyDecoding
{
    // The key's text, shared by every clip read, so that a read keeps no copy of it per clip.
    QString key;
    ClipDecoding decoding;
    // Where a clip keeps the key's value; -1 for a key the clip files by its text.
    int slot;
};

// Every clip property key the reader keeps a value for; any other key keeps no value.
const QHash<QString, ClipKeyDecoding> &clipKeyDecodings()
{
    // The lambda runs once, when the table is first asked for; afterwards the table is read and
    // not changed.
    static const QHash<QString, ClipKeyDecoding> decodings = [] {
        QHash<QString, ClipKeyDecoding> table;
        // The first decoding named for a key is its decoding.
        const auto add = [&table](const QSet<QString> &keys, ClipDecoding decoding) {
            for (const QString &key : keys) {
                if (!table.contains(key))
                    table.insert(key, ClipKeyDecoding{key, decoding, ClipPropertyStore::slotOf(key)});
            }
        };
        add(clipStringKeys(), ClipDecoding::String);
        add(clipIntKeys(), ClipDecoding::Int);
        add(clipBoolKeys(), ClipDecoding::Bool);
        add(clipTimeKeys(), ClipDecoding::Time);
        // Keys whose decoding is shared by just one or two of them are listed in place; the larger
        // groups come from the sets at the top.
        add({PropertyKeys::LeftTransition, PropertyKeys::RightTransition}, ClipDecoding::Transition);
        add({PropertyKeys::Brush}, ClipDecoding::Brush);
        add({PropertyKeys::TextColor, PropertyKeys::BackColor}, ClipDecoding::Color);
        add({PropertyKeys::RotateFlip}, ClipDecoding::RotateFlip);
        add({PropertyKeys::PiPGeometry}, ClipDecoding::PiPGeometry);
        add({PropertyKeys::CropRect, PropertyKeys::Area}, ClipDecoding::Rect);
        add(clipDoubleKeys(), ClipDecoding::Double);
        add({PropertyKeys::EffectProperties}, ClipDecoding::EffectProperties);
        add(clipListKeys(), ClipDecoding::StringList);
        add({PropertyKeys::TextPosition}, ClipDecoding::TextPosition);
        add({PropertyKeys::FrameScaleStrategy}, ClipDecoding::FrameScaleStrategy);
        return table;
    }();
    return decodings;
}

// A QVariant keeps these types out of line: the values almost every clip has (no turn, no crop)
// are made once and shared by every clip read instead of allocated per clip.
QVariant rotateFlipValue(const ClipProperties::RotateFlipStruct &rotateFlip)
{
    static const QVariant none = QVariant::fromValue(ClipProperties::RotateFlipStruct());
    return rotateFlip == ClipProperties::RotateFlipStruct() ? none : QVariant::fromValue(rotateFlip);
}

// Exactly +0.0: QRectF's comparison is fuzzy, and a stored -0 or tiny value must come back as it was.
bool isPositiveZero(double value)
{
    return value == 0.0 && !std::signbit(value);
}

// The shared value is used only if all four numbers are exactly +0.0, as when the fields are
// missing. A rectangle of 0, 0, 1920, 1080 gets a QVariant of its own.
QVariant rectValue(const QRectF &rect)
{
    static const QVariant empty = QRectF(0, 0, 0, 0);
    const bool isEmpty = isPositiveZero(rect.x()) && isPositiveZero(rect.y()) && isPositiveZero(rect.width()) &&
                         isPositiveZero(rect.height());
    return isEmpty ? empty : QVariant(rect);
}

// Turns one stored value into the QVariant type its key calls for. JSON of the wrong kind is not
// refused: a number under a String key gives empty text, and text under a Bool key gives false.
QVariant decodeClipValue(ClipDecoding decoding, const QJsonValue &value)
{
    // There is no default case, so compilers that check enum switches can point out a decoding
    // that was added but not handled.
    switch (decoding) {
    case ClipDecoding::String:
        return value.toString();
    case ClipDecoding::Int:
        return ProjectJsonCodec::intFromJson(value);
    case ClipDecoding::Bool:
        return value.toBool();
    case ClipDecoding::Time:
        return QVariant::fromValue(ProjectJsonCodec::timeFromJson(value));
    case ClipDecoding::Transition:
        return QVariant::fromValue(ProjectJsonCodec::transitionFromJson(value));
    case ClipDecoding::Brush:
        return QVariant::fromValue(ProjectJsonCodec::brushFromJson(value));
    // May yield an invalid QVariant, since colorFromJson does so for anything but an object.
    case ClipDecoding::Color:
        return ProjectJsonCodec::colorFromJson(value);
    case ClipDecoding::RotateFlip:
        return rotateFlipValue(ProjectJsonCodec::rotateFlipFromJson(value));
    case ClipDecoding::PiPGeometry:
        return QVariant::fromValue(ProjectJsonCodec::pipGeometryFromJson(value));
    case ClipDecoding::Rect:
        return rectValue(ProjectJsonCodec::rectFromJson(value));
    case ClipDecoding::Double:
        return ProjectJsonCodec::doubleFromJson(value);
    case ClipDecoding::EffectProperties:
        return ProjectJsonCodec::effectPropertiesFromJson(value);
    case ClipDecoding::StringList:
        return ProjectJsonCodec::stringListFromJson(value);
    case ClipDecoding::TextPosition:
        return QVariant::fromValue(positionFromString(value.toString()));
    case ClipDecoding::FrameScaleStrategy:
        return QVariant::fromValue(ProjectJsonCodec::frameScaleStrategyFromString(value.toString()));
    }
    return QVariant();
}

} // namespace

// Decodes a single property through the same table as the whole-clip reader, so both agree on
// types. An unlisted key gives an invalid QVariant.
QVariant ProjectJsonCodec::clipPropertyFromJson(const QString &key, const QJsonValue &value)
{
    const auto found = clipKeyDecodings().constFind(key);
    return found == clipKeyDecodings().cend() ? QVariant() : decodeClipValue(found->decoding, value);
}

QVariant ProjectJsonCodec::trackPropertyFromJson(const QString &key, const QJsonValue &value)
{
    if (trackBoolKeys().contains(key))
        return value.toBool();
    return QVariant();
}

// Unlike the clip and track readers, this one keeps unknown keys: the last line hands them to Qt's
// generic conversion, so their value is retained even if its exact type is not.
QVariant ProjectJsonCodec::libraryPropertyFromJson(const QString &key, const QJsonValue &value)
{
    if (key == PropertyKeys::Duration || key == PropertyKeys::ActualDuration)
        return QVariant::fromValue(timeFromJson(value));
    if (key == PropertyKeys::ImageSize)
        return sizeFromJson(value);
    if (key == PropertyKeys::Rotation)
        return intFromJson(value);
    if (key == PropertyKeys::HasAudioSubtrack || key == PropertyKeys::ImageAnimationSupport)
        return value.toBool();
    if (key == PropertyKeys::IconPath || key == PropertyKeys::ActualFormat || key == PropertyKeys::AudioCodec ||
        key == PropertyKeys::VideoCodec)
        return value.toString();
    return value.toVariant();
}

// Reads into a ClipPropertyStore first and converts that, so the decoding rules live in one place.
QHash<QString, QVariant> ProjectJsonCodec::clipPropertiesFromJson(const QJsonValue &value)
{
    return clipPropertyStoreFromJson(value).toHash();
}

// Files every key of the object in one of three ways: an unlisted key with an invalid value, a key
// with a slot directly into that slot, and a listed key without a slot by its text.
ClipPropertyStore ProjectJsonCodec::clipPropertyStoreFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    // For a clip with 12 stored properties the reserve below asks for 16 places, 4 of them for
    // list keys that may be absent.
    ClipPropertyStore result;
    // Room for the lists the writer leaves out when they are empty, which the clip adds back as
    // its defaults: the array is then allocated once.
    result.reserve(object.size() + clipListKeys().size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        // Known keys are filed under the table's shared text; unknown ones keep no value.
        const auto known = clipKeyDecodings().constFind(key);
        if (known == clipKeyDecodings().cend())
            result.insert(key, QVariant());
        else if (known->slot >= 0) // an object's keys are unique: the slot is still free
            result.appendSlot(known->slot, decodeClipValue(known->decoding, it.value()));
        else
            result.insert(known->key, decodeClipValue(known->decoding, it.value()));
    }
    return result;
}

// An unlisted key stays in the hash with an invalid value, so callers should test the value's
// validity and not just the key's presence.
QHash<QString, QVariant> ProjectJsonCodec::trackPropertiesFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    QHash<QString, QVariant> result;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        result.insert(it.key(), trackPropertyFromJson(it.key(), it.value()));
    return result;
}

// Whether the file is missing is not written, because libraryItemFromJson finds that out afresh on
// disk.
QJsonObject ProjectJsonCodec::libraryItemToJson(const MediaLibraryItem &item)
{
    QJsonObject object;
    object.insert(QStringLiteral("Type"), clipTypeToString(item.clipType));
    object.insert(QStringLiteral("Uuid"), item.uuid);
    // The folder list becomes one string with '|' between the names, and the reader splits at the
    // same character.
    object.insert(QStringLiteral("Folders"), item.folders.join(QLatin1Char('|')));
    object.insert(QStringLiteral("Title"), item.title);
    object.insert(QStringLiteral("UntranslatedTitle"), item.untranslatedTitle);
    object.insert(QStringLiteral("TranslationContext"), item.translationContext);
    object.insert(QStringLiteral("Permission"),
                  QJsonObject{{QStringLiteral("Play"), item.canPlay},
                              {QStringLiteral("PlaceOnTimeline"), item.canPlaceOnTimeline},
                              {QStringLiteral("Rename"), item.canRename},
                              {QStringLiteral("Remove"), item.canRemove},
                              {QStringLiteral("ShowInShell"), item.canShowInShell}});
    object.insert(QStringLiteral("FilePath"),
                  item.file.filePath().isEmpty() ? QString() : item.file.absoluteFilePath());
    // Left out when empty; the reader then keeps the item's default.
    if (!item.aliasFilePath.isEmpty())
        object.insert(QStringLiteral("AliasFilePath"), item.aliasFilePath);
    object.insert(QStringLiteral("TimeAdded"), timestampToJson(item.timeAdded));
    // Empty arrays are kept here, so a library property that holds an empty list is still present
    // after loading.
    object.insert(QStringLiteral("Properties"), propertiesToJson(item.properties, false));
    object.insert(QStringLiteral("Brush"), brushToJson(item.brush));
    return object;
}

// Most fields are assigned only if their key is present, so an item lacking a key keeps the
// default of MediaLibraryItem instead of an empty or false value.
MediaLibraryItem ProjectJsonCodec::libraryItemFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    MediaLibraryItem item;
    if (object.contains(QLatin1String("Type")))
        item.clipType = clipTypeFromString(object.value(QLatin1String("Type")).toString());
    const QString filePath = object.value(QLatin1String("FilePath")).toString();
    // The disk is consulted while reading: fileMissing reflects whether the file exists at this
    // moment. An item without a path is not marked missing here.
    if (!filePath.isEmpty()) {
        item.file = QFileInfo(filePath);
        item.fileMissing = !item.file.exists();
    }
    if (object.contains(QLatin1String("AliasFilePath")))
        item.aliasFilePath = object.value(QLatin1String("AliasFilePath")).toString();
    if (object.contains(QLatin1String("Uuid")))
        item.uuid = object.value(QLatin1String("Uuid")).toString();
    if (object.contains(QLatin1String("Folders")))
        item.folders = object.value(QLatin1String("Folders")).toString().split(QLatin1Char('|'));
    if (object.contains(QLatin1String("Title")))
        item.title = object.value(QLatin1String("Title")).toString();
    if (object.contains(QLatin1String("UntranslatedTitle")))
        item.untranslatedTitle = object.value(QLatin1String("UntranslatedTitle")).toString();
    if (object.contains(QLatin1String("TranslationContext")))
        item.translationContext = object.value(QLatin1String("TranslationContext")).toString();
    if (object.contains(QLatin1String("Permission"))) {
        // Once the Permission object exists it decides all five rights, and one it does not name
        // becomes false. The defaults stay only when the whole object is absent.
        const QJsonObject permission = object.value(QLatin1String("Permission")).toObject();
        item.canPlay = permission.value(QLatin1String("Play")).toBool();
        item.canPlaceOnTimeline = permission.value(QLatin1String("PlaceOnTimeline")).toBool();
        item.canRename = permission.value(QLatin1String("Rename")).toBool();
        item.canRemove = permission.value(QLatin1String("Remove")).toBool();
        item.canShowInShell = permission.value(QLatin1String("ShowInShell")).toBool();
    }
    if (object.contains(QLatin1String("TimeAdded")))
        item.timeAdded = timestampFromJson(object.value(QLatin1String("TimeAdded")));
    if (object.contains(QLatin1String("Brush")))
        item.brush = brushFromJson(object.value(QLatin1String("Brush")));
    // No presence check is needed: a missing Properties value gives an empty object and the loop
    // does nothing.
    const QJsonObject properties = object.value(QLatin1String("Properties")).toObject();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        item.properties.insert(it.key(), libraryPropertyFromJson(it.key(), it.value()));
    if (object.contains(QLatin1String("IsUsed")))
        item.isUsed = object.value(QLatin1String("IsUsed")).toBool();
    return item;
}

// Prefers the numeric AspectRatioV2 over the named AspectRatio and returns current when neither
// gives a usable ratio.
double ProjectJsonCodec::aspectRatioFromMeta(const QJsonObject &meta, double current)
{
    if (meta.contains(QLatin1String("AspectRatioV2"))) {
        // A frame shape of zero, negative or absurd proportions would divide by zero in every view.
        const double ratio = doubleFromJson(meta.value(QLatin1String("AspectRatioV2")));
        // Ratios from 0.01 to 100 are accepted: 1.5 is taken, while 0.005 or text, which reads as
        // 0, leaves current in place. The named form is not tried after a bad number.
        return ratio >= 0.01 && ratio <= 100.0 ? ratio : current;
    }
    if (!meta.contains(QLatin1String("AspectRatio")))
        return current;
    // The name is matched exactly; Aspect16_9 gives about 1.78 and Portrait_9_16 gives 0.5625. An
    // unknown name changes nothing.
    const QString name = meta.value(QLatin1String("AspectRatio")).toString();
    if (name == QLatin1String("Aspect4_3"))
        return 4.0 / 3.0;
    if (name == QLatin1String("Aspect16_9"))
        return 16.0 / 9.0;
    if (name == QLatin1String("Portrait_3_4"))
        return 3.0 / 4.0;
    if (name == QLatin1String("Portrait_9_16"))
        return 9.0 / 16.0;
    return current;
}

// Reads an array of objects whose keys are indexes written as text. The QMap orders them by
// number, so [{"10":"a"},{"2":"b"}] yields 2 before 10, which sorting as text would reverse. A
// repeated index keeps the later entry.
QMap<int, QString> ProjectJsonCodec::trackIndexesFromJson(const QJsonValue &value)
{
    QMap<int, QString> order;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject object = element.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            bool ok = false;
            const int index = it.key().toInt(&ok, 10);
            // A key that is no index would otherwise land on index 0 and push out the real track there.
            if (ok)
                order.insert(index, it.value().toString());
        }
    }
    return order;
}

// Flattens an array of objects into one hash. If a key occurs in several objects, the last one
// wins; a value that is no string becomes empty text.
QHash<QString, QString> ProjectJsonCodec::clipTracksFromJson(const QJsonValue &value)
{
    QHash<QString, QString> placement;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject object = element.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            placement.insert(it.key(), it.value().toString());
    }
    return placement;
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
// Anything that is no number, or does not fit an int, gives 0.
int ProjectJsonCodec::intFromJson(const QJsonValue &value)
{
    const double number = value.toDouble();
    // Checked before converting, because casting a double outside the range of int is undefined.
    // Out-of-range values are not clamped: 3000000000 gives 0, not the largest int.
    if (!std::isfinite(number) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(std::lround(number));
}

// Infinity and NaN become 0, so callers can compare and calculate without testing for them; text
// or a missing value gives 0 as well.
double ProjectJsonCodec::doubleFromJson(const QJsonValue &value)
{
    const double number = value.toDouble();
    return std::isfinite(number) ? number : 0.0;
}

// An element that is no string becomes an empty string instead of being dropped, so the count and
// positions match the array. A value that is no array gives an empty list.
QStringList ProjectJsonCodec::stringListFromJson(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &element : value.toArray())
        list.append(element.toString());
    return list;
}
