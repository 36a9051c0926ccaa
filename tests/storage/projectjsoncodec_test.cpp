/*
 * Pins down the JSON form of project values by calling ProjectJsonCodec directly, mostly without
 * any document or loader. Values are written and compared with literal JSON, read from literal
 * JSON, or sent both ways, and malformed input is checked to give a fixed fallback instead of a
 * failure. The two parse helpers supply the JSON for most cases. The last tests cover the older
 * project layout: its keys are decoded one by one, then two fixture projects in different layouts
 * must yield the same tracks, clip placement and clip properties.
 */
#include "storage/projectjsoncodec.h"
#include "tests/support/testpaths.h"

#include "foundation/propertykeys.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Wraps the text in an array because a Qt 5 JSON document takes just an object or an array at its
// top level, while the tests need bare strings, numbers and null as well. Text that does not parse
// gives an undefined value, not an error, so a typo in a literal shows up as a fallback result.
QJsonValue parseValue(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// Text that is not a JSON object comes back as an empty object, so a mistyped expectation would
// equal an empty result.
QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Ticks travel as strings because a JSON number is commonly held as a double, which is exact for
// integers only up to 2^53. The lowest 64-bit value stands for an invalid time and must survive
// the trip as such.
TEST(ProjectJsonCodec, TimesAreDecimalTickStrings)
{
    EXPECT_EQ(ProjectJsonCodec::timeToJson(Time(50000000)), "50000000");
    EXPECT_EQ(ProjectJsonCodec::timeToJson(Time::invalid()), "-9223372036854775808");
    struct Case
    {
        const char *json;
        // The whole string must be a number that fits 64 bits: "12abc" gives 0, not 12, and the
        // 23-digit value gives 0, not a clipped maximum. A bare JSON number also gives 0, even
        // where its digits would be valid inside quotes.
        qint64 ticks;
    } cases[] = {{"\"50000000\"", 50000000},
                 {"\"-20\"", -20},
                 {"\"-9223372036854775808\"", Time::InvalidTicks},
                 {"\"12abc\"", 0},
                 {"\"99999999999999999999999\"", 0},
                 {"50000000", 0},
                 {"null", 0},
                 {"{}", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ProjectJsonCodec::timeFromJson(parseValue(c.json)).ticks(), c.ticks) << c.json;
    EXPECT_FALSE(ProjectJsonCodec::timeFromJson(ProjectJsonCodec::timeToJson(Time::invalid())).isValid());
}

TEST(ProjectJsonCodec, DatesAreMillisecondsSinceTheEpochInUtc)
{
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    EXPECT_EQ(ProjectJsonCodec::timestampToJson(instant), "1700000000123");
    // The same instant in the machine's own zone must write the same digits, otherwise a project
    // saved in one zone would shift when opened in another.
    const QDateTime local = instant.toLocalTime();
    EXPECT_EQ(ProjectJsonCodec::timestampToJson(local), "1700000000123");
    const QDateTime read = ProjectJsonCodec::timestampFromJson(QJsonValue("1700000000123"));
    EXPECT_EQ(read, instant);
    // QDateTime compares instants, so the equality above would also hold for a local time; the UTC
    // setting needs its own check.
    EXPECT_EQ(read.timeSpec(), Qt::UTC);
    // Text that is no number falls back to the epoch itself, which is a valid date and not an
    // invalid QDateTime.
    EXPECT_EQ(ProjectJsonCodec::timestampFromJson(QJsonValue("soon")).toMSecsSinceEpoch(), 0);
}

TEST(ProjectJsonCodec, RectanglesAndSizes)
{
    const QRectF rect(0.25, -1.5, 10.125, 3);
    EXPECT_EQ(ProjectJsonCodec::rectFromJson(ProjectJsonCodec::rectToJson(rect)), rect);
    // Each absent member reads as 0 by itself, so X and Height are kept although Y and Width are
    // missing.
    EXPECT_EQ(ProjectJsonCodec::rectFromJson(parseValue(R"({"X": 2, "Height": 4})")), QRectF(2, 0, 0, 4));
    EXPECT_EQ(ProjectJsonCodec::rectFromJson(parseValue(R"({"X": "2", "Y": [], "Width": 1e400})")), QRectF());
    EXPECT_EQ(ProjectJsonCodec::sizeToJson(QSize(1920, 1080)), parseObject(R"({"Width": 1920, "Height": 1080})"));
    // A size follows the same rule as a rectangle: the missing Height becomes 0, giving 640 by 0
    // and not QSize's default of -1 by -1.
    EXPECT_EQ(ProjectJsonCodec::sizeFromJson(parseValue(R"({"Width": 640})")), QSize(640, 0));
    // Numbers beyond an int read as 0 rather than as an undefined conversion.
    EXPECT_EQ(ProjectJsonCodec::sizeFromJson(parseValue(R"({"Width": 1e300, "Height": -1e12})")), QSize(0, 0));
    EXPECT_EQ(ProjectJsonCodec::sizeFromJson(parseValue("\"big\"")), QSize(0, 0));
}

TEST(ProjectJsonCodec, ColoursAreSolidBrushes)
{
    EXPECT_EQ(ProjectJsonCodec::colorToJson(QColor(255, 0, 0)), parseObject(R"({"Solid": "#ffff0000"})"));
    // Alpha comes first in the eight-digit form: 128 is 80 in hexadecimal, so half-transparent
    // blue is #80 followed by 0000ff.
    EXPECT_EQ(ProjectJsonCodec::colorToJson(QColor(0, 0, 255, 128)), parseObject(R"({"Solid": "#800000ff"})"));
    // Six digits carry no alpha and read as opaque; the eight-digit case below takes its first
    // pair, 80, as alpha.
    EXPECT_EQ(ProjectJsonCodec::colorFromJson(parseValue(R"({"Solid": "#ff0000"})")).value<QColor>(),
              QColor(255, 0, 0));
    EXPECT_EQ(ProjectJsonCodec::colorFromJson(parseValue(R"({"Solid": "#80112233"})")).value<QColor>(),
              QColor(0x11, 0x22, 0x33, 0x80));
    // A colour has to sit in an object under "Solid". The bare string gives an invalid variant
    // even though its text is a proper colour name.
    EXPECT_FALSE(ProjectJsonCodec::colorFromJson(parseValue("\"#ff0000\"")).isValid());

    // The empty brush (no fill) comes back as solid opaque black.
    EXPECT_EQ(ProjectJsonCodec::brushToJson(QBrush()), parseObject(R"({"Solid": "#ff000000"})"));
    const QBrush black = ProjectJsonCodec::brushFromJson(ProjectJsonCodec::brushToJson(QBrush()));
    EXPECT_EQ(black.style(), Qt::SolidPattern);
    EXPECT_EQ(black.color(), QColor(Qt::black));

    // An invalid colour is written as an empty name and read back as a solid brush of an invalid colour.
    const QJsonObject invalid = ProjectJsonCodec::brushToJson(QBrush(QColor()));
    EXPECT_EQ(invalid, parseObject(R"({"Solid": ""})"));
    const QBrush readInvalid = ProjectJsonCodec::brushFromJson(invalid);
    EXPECT_EQ(readInvalid.style(), Qt::SolidPattern);
    EXPECT_FALSE(readInvalid.color().isValid());

    // An object with neither kind of brush, or a value that is no object, gives no fill. This
    // differs from a written empty brush, which returns as black above.
    EXPECT_EQ(ProjectJsonCodec::brushFromJson(parseValue("{}")).style(), Qt::NoBrush);
    EXPECT_EQ(ProjectJsonCodec::brushFromJson(parseValue("[1, 2]")).style(), Qt::NoBrush);
}

TEST(ProjectJsonCodec, GradientBrushes)
{
    // The stops are listed blue, red, green and must come out red, green, blue, so the order in
    // the array carries no meaning.
    const QBrush sorted = ProjectJsonCodec::brushFromJson(parseValue(R"({"Gradient": [
        {"Order": 2, "Point": 1, "Color": "#0000ff"},
        {"Order": 0, "Point": 0, "Color": "#ff0000"},
        {"Order": 1, "Point": 0.5, "Color": "#00ff00"}],
        "X": 0, "Y": 0.25, "Width": 1, "Height": 0.75})"));
    ASSERT_NE(sorted.gradient(), nullptr);
    ASSERT_EQ(sorted.gradient()->type(), QGradient::LinearGradient);
    const auto *linear = static_cast<const QLinearGradient *>(sorted.gradient());
    EXPECT_EQ(linear->start(), QPointF(0, 0.25));
    // Width and Height hold the end point itself, not an extent: from Y 0.25 with Height 0.75 the
    // line ends at 0.75, where adding the two would give 1.
    EXPECT_EQ(linear->finalStop(), QPointF(1, 0.75));
    const QGradientStops stops = linear->stops();
    ASSERT_EQ(stops.size(), 3);
    EXPECT_EQ(stops[0].second, QColor(Qt::red));
    EXPECT_EQ(stops[1].second, QColor(Qt::green));
    EXPECT_EQ(stops[2].second, QColor(Qt::blue));

    // Without all four members the gradient runs top to bottom through the middle.
    const QBrush unplaced = ProjectJsonCodec::brushFromJson(
        parseValue(R"({"Gradient": [{"Order": 0, "Point": 0, "Color": "#ff0000"}], "X": 0.1, "Y": 0.2})"));
    // X and Y are given without Width and Height, so they are ignored together and the start is
    // not (0.1, 0.2). A static cast keeps a null pointer null, which is why the null check can
    // follow it.
    const auto *defaults = static_cast<const QLinearGradient *>(unplaced.gradient());
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->start(), QPointF(0.5, 0));
    EXPECT_EQ(defaults->finalStop(), QPointF(0.5, 1));

    // Stop alpha is not stored: a half-transparent stop reads back opaque.
    QLinearGradient written(QPointF(0, 0), QPointF(1, 1));
    written.setColorAt(0, QColor(255, 0, 0, 128));
    written.setColorAt(1, QColor(0, 0, 255));
    const QJsonObject json = ProjectJsonCodec::brushToJson(QBrush(written));
    EXPECT_EQ(json.value("Gradient").toArray().at(0).toObject().value("Color").toString(), "#ff0000");
    // Order numbers the stops from 0 as they are written, so the blue stop at position 1 is second
    // and gets 1.
    EXPECT_EQ(json.value("Gradient").toArray().at(1).toObject().value("Order").toInt(), 1);
    const QBrush back = ProjectJsonCodec::brushFromJson(json);
    EXPECT_EQ(back.gradient()->stops().at(0).second, QColor(255, 0, 0));
    EXPECT_EQ(static_cast<const QLinearGradient *>(back.gradient())->finalStop(), QPointF(1, 1));

    // A radial gradient has no stored form and becomes an empty object, which by the checks on
    // empty objects above reads back as no fill.
    EXPECT_EQ(ProjectJsonCodec::brushToJson(QBrush(QRadialGradient(0, 0, 1))), QJsonObject());
    // Hostile stops (out of range positions, wrong types) are dropped, never fatal.
    const QBrush hostile = ProjectJsonCodec::brushFromJson(
        parseValue(R"({"Gradient": [{"Order": "x", "Point": 7, "Color": 3}, 5, null]})"));
    // Even with no usable stop the result is still a gradient brush, so code that reads it has to
    // cope with stops it did not expect.
    EXPECT_NE(hostile.gradient(), nullptr);
}

TEST(ProjectJsonCodec, TransitionsRotateFlipAndPictureInPicture)
{
    TransitionInfo info;
    info.dur = Time(5000000);
    info.libUuid = "{t}";
    info.overlappedClip = "{b}";
    EXPECT_EQ(ProjectJsonCodec::transitionToJson(info),
              parseObject(R"({"TransitionSize": "5000000", "ClipUuid": "{t}", "SiblingClipUuid": "{b}"})"));
    EXPECT_EQ(ProjectJsonCodec::transitionFromJson(ProjectJsonCodec::transitionToJson(info)), info);
    // A value that is not an object gives a default transition, the same as one never set.
    EXPECT_EQ(ProjectJsonCodec::transitionFromJson(parseValue("7")), TransitionInfo());

    ClipProperties::RotateFlipStruct rotate;
    rotate.angle = 270;
    rotate.vFlip = true;
    EXPECT_EQ(ProjectJsonCodec::rotateFlipToJson(rotate),
              parseObject(R"({"Angle": 270, "FlipH": false, "FlipV": true})"));
    EXPECT_EQ(ProjectJsonCodec::rotateFlipFromJson(ProjectJsonCodec::rotateFlipToJson(rotate)), rotate);
    // An absent angle reads as 0 while the flip that is present does not disturb it.
    EXPECT_EQ(ProjectJsonCodec::rotateFlipFromJson(parseValue(R"({"FlipH": true})")).angle, 0);

    // Both enums have a default when their keys are absent: a rectangle with no effect. That is
    // what lets the writer leave the effect key out below.
    const auto noShape = ProjectJsonCodec::pipGeometryFromJson(parseValue(R"({"X": 0.1, "Width": 0.5})"));
    EXPECT_EQ(noShape.shapeType, Enums::Rect);
    EXPECT_EQ(noShape.effectType, Enums::None);
    EXPECT_DOUBLE_EQ(noShape.width, 0.5);

    ClipProperties::PiPGeometryStruct pip;
    pip.x = 0.1;
    pip.angle = 15;
    pip.shapeType = Enums::Circle;
    pip.effectType = Enums::None;
    QJsonObject json = ProjectJsonCodec::pipGeometryToJson(pip);
    // No effect is stored by omitting the key, and the round trip two lines on shows that the
    // omission reads back as None.
    EXPECT_FALSE(json.contains("PipEffectType"));
    EXPECT_EQ(json.value("ShapeType").toString(), "Circle");
    EXPECT_EQ(ProjectJsonCodec::pipGeometryFromJson(json), pip);

    pip.effectType = Enums::PendulumEdge;
    json = ProjectJsonCodec::pipGeometryToJson(pip);
    EXPECT_EQ(json.value("PipEffectType").toString(), "PendulumEdge");
    EXPECT_EQ(ProjectJsonCodec::pipGeometryFromJson(json), pip);

    // Values outside both enums must still write names the reader knows. The effect key is present
    // here, unlike for a real None, because 42 is not None and merely falls back to that name.
    pip.effectType = static_cast<Enums::PiPEffectType>(42);
    pip.shapeType = static_cast<Enums::PiPShapeType>(9);
    json = ProjectJsonCodec::pipGeometryToJson(pip);
    EXPECT_EQ(json.value("PipEffectType").toString(), "None");
    EXPECT_EQ(json.value("ShapeType").toString(), "Rect");
    // An unknown name on the reading side falls back in the same way as an unknown value on the
    // writing side.
    EXPECT_EQ(ProjectJsonCodec::pipGeometryFromJson(parseValue(R"({"ShapeType": "Star"})")).shapeType, Enums::Rect);
}

TEST(ProjectJsonCodec, EffectPropertiesAreKeyedByParameterUuid)
{
    // One entry for each outcome: a colour object, a bare colour string that is refused, a whole
    // number, a fraction, and an array under a UUID with no typed form.
    const QVariantHash read = ProjectJsonCodec::effectPropertiesFromJson(parseValue(R"({
        "{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}": {"Solid": "#ff00ff00"},
        "{9F314EBC-1AFA-4B24-8F2E-2750FD9427F6}": "#ff00ff00",
        "{487F6BE5-FD33-4B94-9488-753DD498CF25}": 12,
        "{0FF89B0E-AFCA-48F2-9321-8CA7F36D92CC}": 0.75,
        "{00000000-0000-0000-0000-000000000001}": [1, "a"]})"));
    EXPECT_EQ(read.value("{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}").value<QColor>(), QColor(Qt::green));
    EXPECT_FALSE(read.value("{9F314EBC-1AFA-4B24-8F2E-2750FD9427F6}").isValid());
    // The stored type is checked as well as the value, since a JSON number has no integer type and
    // 12 could just as well have arrived as a double.
    EXPECT_EQ(read.value("{487F6BE5-FD33-4B94-9488-753DD498CF25}").userType(), QMetaType::Int);
    EXPECT_EQ(read.value("{487F6BE5-FD33-4B94-9488-753DD498CF25}").toInt(), 12);
    EXPECT_EQ(read.value("{0FF89B0E-AFCA-48F2-9321-8CA7F36D92CC}").userType(), QMetaType::Double);
    // The array is kept as raw JSON, so writing it again below gives back [1, "a"] unchanged.
    EXPECT_EQ(read.value("{00000000-0000-0000-0000-000000000001}").userType(), QMetaType::QJsonValue);

    const QJsonObject written = ProjectJsonCodec::effectPropertiesToJson(read);
    EXPECT_EQ(written.value("{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}").toObject(),
              parseObject(R"({"Solid": "#ff00ff00"})"));
    EXPECT_EQ(written.value("{00000000-0000-0000-0000-000000000001}"), parseValue(R"([1, "a"])"));
    // A missing key would give an undefined value, for which isNull is false. The refused colour
    // therefore stays in the hash as an invalid variant and is written out as an explicit null.
    EXPECT_TRUE(written.value("{9F314EBC-1AFA-4B24-8F2E-2750FD9427F6}").isNull());
    EXPECT_EQ(ProjectJsonCodec::effectPropertiesToJson(QVariantHash()), QJsonObject());
}

TEST(ProjectJsonCodec, GenericValueWriter)
{
    TransitionInfo info;
    info.dur = Time(3);
    // The variant's type alone picks the JSON form here, as no key is passed. The largest quint64
    // becomes a string to keep all its digits, list entries go through the same rules (the time 5
    // turns into "5"), and enums are written by name, so a changed name changes the stored format.
    // An enum without a written form, such as the clip type, gives null.
    struct Case
    {
        QVariant value;
        const char *json;
    } cases[] = {
        {QVariant(), "null"},
        {true, "true"},
        {7, "7"},
        {2.5, "2.5"},
        {QString("x"), "\"x\""},
        {QVariant::fromValue<quint64>(18446744073709551615ull), "\"18446744073709551615\""},
        {QVariantList{1, QString("a"), QVariant::fromValue(Time(5))}, R"([1, "a", "5"])"},
        {QStringList{"a", "b"}, R"(["a", "b"])"},
        {QRectF(1, 2, 3, 4), R"({"X": 1, "Y": 2, "Width": 3, "Height": 4})"},
        {QSize(3, 4), R"({"Width": 3, "Height": 4})"},
        {QPoint(3, 4), R"({"X": 3, "Y": 4})"},
        {QPointF(0.5, 4), R"({"X": 0.5, "Y": 4})"},
        {QVariant::fromValue(QBrush(Qt::red)), R"({"Solid": "#ffff0000"})"},
        {QColor(Qt::red), R"({"Solid": "#ffff0000"})"},
        {QVariant::fromValue(info), R"({"TransitionSize": "3", "ClipUuid": "", "SiblingClipUuid": ""})"},
        {QVariant::fromValue(Time::invalid()), "\"-9223372036854775808\""},
        {QVariant::fromValue(ClipProperties::RotateFlipStruct()), R"({"Angle": 0, "FlipH": false, "FlipV": false})"},
        {QVariant::fromValue(ClipProperties::Position_RigthCenter), "\"RigthCenter\""},
        {QVariant::fromValue(ClipProperties::Position_Unknown), "\"Center\""},
        {QVariant::fromValue(Enums::Crop), "\"Crop\""},
        {QVariant::fromValue(Enums::Fit), "\"Fit\""},
        {QVariant::fromValue(Enums::VideoClip), "null"},
        {QVariantMap{{"k", 1}}, R"({"k": 1})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProjectJsonCodec::valueToJson(c.value), parseValue(c.json)) << c.json;

    // Passing true drops the empty string list but keeps the invalid value as null; passing false
    // keeps all three entries. Emptiness and invalidity are thus treated as different things.
    const QHash<QString, QVariant> properties{{"Empty", QStringList()}, {"Kept", 1}, {"None", QVariant()}};
    EXPECT_EQ(ProjectJsonCodec::propertiesToJson(properties, true), parseObject(R"({"Kept": 1, "None": null})"));
    EXPECT_EQ(ProjectJsonCodec::propertiesToJson(properties, false).size(), 3);
}

TEST(ProjectJsonCodec, ClipPropertiesDecodeByKey)
{
    // Here the key decides how a value is read, so the input mixes good values with ones of the
    // wrong type. Each bad value falls back on its own and leaves its neighbours intact.
    const QHash<QString, QVariant> read = ProjectJsonCodec::clipPropertiesFromJson(parseValue(R"({
        "ClipPos": "not a number", "ClipDuration": "40000000", "Volume": 80, "Speed": 1.5,
        "Voiceover": {"a": 1}, "Loop": true, "Muted": true, "TextColor": "#ff0000",
        "BackColor": {"Solid": "#ff0000"}, "TextPosition": "Nowhere", "FrameScaleStrategy": "Crop",
        "LinkedClips": ["{a}", 3], "CropRect": {"X": 1}, "Html": "<b>x</b>",
        "RightTransition": {"TransitionSize": "10", "ClipUuid": "{t}", "SiblingClipUuid": "{n}"}})"));
    // Unreadable time text gives a valid time of 0, not an invalid one.
    EXPECT_EQ(read.value("ClipPos").value<Time>(), Time(0));
    EXPECT_EQ(read.value("ClipDuration").value<Time>(), Time(40000000));
    EXPECT_EQ(read.value("Volume").userType(), QMetaType::Int);
    EXPECT_EQ(read.value("Speed").toDouble(), 1.5);
    // A boolean key holding an object reads as false, not as an invalid value.
    EXPECT_EQ(read.value("Voiceover"), QVariant(false));
    EXPECT_EQ(read.value("Loop"), QVariant(true));
    // A key unknown to clips stays in the hash with an invalid value. Both checks are needed,
    // because value() gives the same invalid result for a key that is absent.
    EXPECT_TRUE(read.contains("Muted"));
    EXPECT_FALSE(read.value("Muted").isValid());
    EXPECT_FALSE(read.value("TextColor").isValid());
    EXPECT_EQ(read.value("BackColor").value<QColor>(), QColor(Qt::red));
    // A position name that is not known falls back to the centre, matching what the writer emits
    // for Position_Unknown.
    EXPECT_EQ(read.value("TextPosition").value<ClipProperties::PositionEnum>(), ClipProperties::Position_Center);
    EXPECT_EQ(read.value("FrameScaleStrategy").value<Enums::FrameScaleStrategy>(), Enums::Crop);
    // The number 3 is not skipped but becomes an empty string, so the list keeps its length and
    // the later entries would keep their places.
    EXPECT_EQ(read.value("LinkedClips").toStringList(), (QStringList{"{a}", ""}));
    EXPECT_EQ(read.value("CropRect").toRectF(), QRectF(1, 0, 0, 0));
    EXPECT_EQ(read.value("Html").toString(), "<b>x</b>");
    EXPECT_EQ(read.value("RightTransition").value<TransitionInfo>().libUuid, "{t}");

    // The back-colour read in six digits is written with its alpha; the unknown key as null.
    const QJsonObject written = ProjectJsonCodec::propertiesToJson(read, true);
    EXPECT_EQ(written.value("BackColor").toObject().value("Solid").toString(), "#ffff0000");
    EXPECT_TRUE(written.value("Muted").isNull());
    EXPECT_EQ(written.value("ClipPos").toString(), "0");

    const QHash<QString, QVariant> track =
        ProjectJsonCodec::trackPropertiesFromJson(parseValue(R"({"IsPiP": true, "Volume": 5})"));
    EXPECT_EQ(track.value("IsPiP"), QVariant(true));
    // Tracks have their own set of keys: Volume is read as a number for a clip but is unknown
    // here, so it is present and invalid.
    EXPECT_TRUE(track.contains("Volume"));
    EXPECT_FALSE(track.value("Volume").isValid());
}

TEST(ProjectJsonCodec, LibraryItems)
{
    QTemporaryDir dir;
    const QString media = dir.filePath("clip.mp4");
    // The temporary QFile creates an empty file and closes it at the end of the statement. Its
    // existence is what matters, as it makes fileMissing false below; the content is not a real
    // video.
    QFile(media).open(QIODevice::WriteOnly);
    const QJsonObject json = QJsonDocument::fromJson(QString(R"({
        "Type": "VideoClip", "Uuid": "{i}", "Folders": "a||", "Title": "Clip",
        "Permission": {"Play": true, "Remove": true}, "FilePath": "%1",
        "TimeAdded": "1000", "IsUsed": true, "Brush": {"Solid": "#ff112233"},
        "Properties": {"Duration": "20000000", "ImageSize": {"Width": 320, "Height": 180},
                       "Rotation": 90, "HasAudioSubtrack": true, "VideoCodec": "h264", "Other": [1, "x"]}})")
                                                         .arg(media)
                                                         .toUtf8())
                                 .object();
    const MediaLibraryItem item = ProjectJsonCodec::libraryItemFromJson(json);
    EXPECT_EQ(item.clipType, Enums::VideoClip);
    EXPECT_EQ(item.uuid, "{i}");
    // Folders are one string split at each bar with empty parts kept: "a||" gives "a" and two
    // empty names. Dropping the empty parts would stop the string from being written back
    // unchanged below.
    EXPECT_EQ(item.folders, (QStringList{"a", "", ""}));
    EXPECT_TRUE(item.canPlay);
    // The permission for the timeline is not in the JSON, and an absent permission counts as
    // refused.
    EXPECT_FALSE(item.canPlaceOnTimeline);
    EXPECT_TRUE(item.canRemove);
    EXPECT_FALSE(item.fileMissing);
    EXPECT_TRUE(item.isUsed);
    EXPECT_EQ(item.timeAdded.toMSecsSinceEpoch(), 1000);
    EXPECT_EQ(item.brush.color(), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(item.properties.value("Duration").value<Time>(), Time(20000000));
    EXPECT_EQ(item.properties.value("ImageSize").toSize(), QSize(320, 180));
    EXPECT_EQ(item.properties.value("Rotation").userType(), QMetaType::Int);
    EXPECT_EQ(item.properties.value("VideoCodec").toString(), "h264");

    const QJsonObject written = ProjectJsonCodec::libraryItemToJson(item);
    // A property without a typed form passes through reading and writing as raw JSON, so data this
    // codec does not interpret is not lost on saving.
    EXPECT_EQ(written.value("Properties").toObject().value("Other"), parseValue(R"([1, "x"])"));
    EXPECT_EQ(written.value("Folders").toString(), "a||");
    // The used mark is accepted on reading, as checked above, but is not written back.
    EXPECT_FALSE(written.contains("IsUsed"));
    // The alias path is written when it has a value, as the last check of this test shows, and
    // left out when it is empty.
    EXPECT_FALSE(written.contains("AliasFilePath"));
    EXPECT_EQ(written.value("Properties").toObject().value("Duration").toString(), "20000000");
    EXPECT_EQ(ProjectJsonCodec::libraryItemFromJson(written).properties, item.properties);

    const MediaLibraryItem empty = ProjectJsonCodec::libraryItemFromJson(parseValue(R"({"Folders": ""})"));
    // An empty string still splits into one empty name, while a value that is no object, checked
    // below, gives no folders at all.
    EXPECT_EQ(empty.folders, QStringList{QString()});
    EXPECT_EQ(empty.clipType, Enums::UndefinedClip);
    EXPECT_FALSE(empty.canPlay);
    const MediaLibraryItem notObject = ProjectJsonCodec::libraryItemFromJson(parseValue("3"));
    EXPECT_TRUE(notObject.folders.isEmpty());
    EXPECT_EQ(notObject.brush.style(), Qt::NoBrush);

    // The path lies in the temporary folder but was not created there, so the item is marked
    // missing and yet keeps its alias path for the next save.
    const MediaLibraryItem missing = ProjectJsonCodec::libraryItemFromJson(
        QJsonObject{{"FilePath", dir.filePath("gone.mp4")}, {"AliasFilePath", "/x/y"}});
    EXPECT_TRUE(missing.fileMissing);
    EXPECT_EQ(ProjectJsonCodec::libraryItemToJson(missing).value("AliasFilePath").toString(), "/x/y");
}

// Decoding never opens a picture: a photo's missing rotation is the loader's to fill in.
TEST(ProjectJsonCodec, PhotoWithoutRotationIsLeftWithout)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.png");
    // A real picture is saved so that a decoder which did open it would succeed and could fill in
    // a rotation, which the check below would then catch.
    QImage(8, 8, QImage::Format_RGB32).save(photo);
    const MediaLibraryItem item =
        ProjectJsonCodec::libraryItemFromJson(QJsonObject{{"Type", "PhotoClip"}, {"FilePath", photo}});
    EXPECT_FALSE(item.properties.contains("Rotation"));
    // A rotation that the file does state is kept as it is, so only its absence is left to the
    // loader.
    const MediaLibraryItem kept = ProjectJsonCodec::libraryItemFromJson(
        QJsonObject{{"Type", "PhotoClip"}, {"FilePath", photo}, {"Properties", QJsonObject{{"Rotation", 180}}}});
    EXPECT_EQ(kept.properties.value("Rotation"), QVariant(180));
}

TEST(ProjectJsonCodec, OlderKeysAndLayout)
{
    const double defaultRatio = 16.0 / 9.0;
    struct Case
    {
        const char *meta;
        // AspectRatioV2 wins when both keys are present, giving 1.0 and not 4/3. The older key is
        // looked up by name, so Portrait_9_16 gives 9/16, or 0.5625. Zero, negative and
        // non-numeric ratios and unknown names give the default passed in.
        double ratio;
    } cases[] = {{R"({"AspectRatioV2": 1.0, "AspectRatio": "Aspect4_3"})", 1.0},
                 {R"({"AspectRatio": "Aspect4_3"})", 4.0 / 3.0},
                 {R"({"AspectRatio": "Aspect16_9"})", 16.0 / 9.0},
                 {R"({"AspectRatio": "Portrait_3_4"})", 0.75},
                 {R"({"AspectRatio": "Portrait_9_16"})", 0.5625},
                 {R"({"AspectRatio": "Square"})", defaultRatio},
                 {R"({})", defaultRatio},
                 {R"({"AspectRatioV2": 0})", defaultRatio},
                 {R"({"AspectRatioV2": -2})", defaultRatio},
                 {R"({"AspectRatioV2": "wide"})", defaultRatio}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ProjectJsonCodec::aspectRatioFromMeta(parseObject(c.meta), defaultRatio), c.ratio) << c.meta;

    // The entries are merged in array order and a later one wins: index 1 is first {b}, then {c}.
    // The key "x" is no number and 5 is no object, so both are skipped.
    const QMap<int, QString> order = ProjectJsonCodec::trackIndexesFromJson(
        parseValue(R"([{"0": "{a}", "1": "{b}"}, {"1": "{c}"}, {"x": "{d}"}, 5])"));
    EXPECT_EQ(order, (QMap<int, QString>{{0, "{a}"}, {1, "{c}"}}));
    const QHash<QString, QString> placement =
        ProjectJsonCodec::clipTracksFromJson(parseValue(R"([{"{c1}": "{a}"}, {"{c2}": "{b}", "{c3}": 4}])"));
    EXPECT_EQ(placement.value("{c1}"), "{a}");
    EXPECT_EQ(placement.value("{c2}"), "{b}");
    // The lookup gives an empty string for an absent key too, so this holds whether the wrongly
    // typed entry is dropped or kept with an empty track.
    EXPECT_EQ(placement.value("{c3}"), "");
    // The placement must be an array at the top; an object there gives no entries.
    EXPECT_TRUE(ProjectJsonCodec::clipTracksFromJson(parseValue("{}")).isEmpty());
}

namespace {

// A fixture that cannot be opened or parsed gives an empty object, so callers must check for that
// before they compare anything.
QJsonObject fixtureTimeline(const QString &name)
{
    QFile file(kvtest::testFixturesDir() + "/projects/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object().value("Timeline").toObject();
}

} // namespace

// The current layout nests clips inside their tracks, while the older one keeps track order, clip
// placement and clips in three separate lists. The nested form is flattened by hand into the maps
// the codec returns for the older form, so that the two can be compared directly.
TEST(ProjectJsonCodec, BothLayoutsDescribeTheSameTimeline)
{
    const QJsonObject current = fixtureTimeline("current-layout.json");
    const QJsonObject older = fixtureTimeline("older-layout.json");
    // Without these two checks a pair of unreadable fixtures would compare as equal and the test
    // would pass on nothing.
    ASSERT_FALSE(current.isEmpty());
    ASSERT_FALSE(older.isEmpty());

    QMap<int, QString> currentOrder;
    QHash<QString, QString> currentPlacement;
    QHash<QString, QHash<QString, QVariant>> currentClips;
    for (const QJsonValue &trackValue : current.value("Tracks").toArray()) {
        const QJsonObject track = trackValue.toObject();
        // Keyed by the stored index, so the order of the tracks in the array does not affect the
        // comparison.
        currentOrder.insert(track.value("Index").toInt(), track.value("Uuid").toString());
        for (const QJsonValue &clip : track.value("Clips").toArray()) {
            currentPlacement.insert(clip["Uuid"].toString(), track.value("Uuid").toString());
            currentClips.insert(clip["Uuid"].toString(), ProjectJsonCodec::clipPropertiesFromJson(clip["Properties"]));
        }
    }
    EXPECT_EQ(ProjectJsonCodec::trackIndexesFromJson(older.value("TrackIndexes")), currentOrder);
    const QHash<QString, QString> olderPlacement = ProjectJsonCodec::clipTracksFromJson(older.value("ClipTracks"));
    EXPECT_EQ(olderPlacement, currentPlacement);
    for (const QJsonValue &clip : older.value("Clips").toArray()) {
        const QString uuid = clip["Uuid"].toString();
        // Clips that the older layout places on no track are passed over, since the map built from
        // the tracks has nothing to compare them with.
        if (olderPlacement.contains(uuid)) {
            EXPECT_EQ(ProjectJsonCodec::clipPropertiesFromJson(clip["Properties"]), currentClips.value(uuid))
                << uuid.toStdString();
        }
    }
}
