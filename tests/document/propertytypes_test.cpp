/*
 * Holds the property value types to the forms in which they are stored, compared and printed:
 * enumerator names and numbers, key spelling, defaults, equality and order, registered type names,
 * stream bytes and debug text. Many checks pass values through QVariant, because its comparison
 * and streaming go through the meta-type system and not straight to the type's operators. That
 * makes registration a condition for them. A failure here can mean that data written earlier would
 * no longer be read as the same value.
 */
#include "document/clipproperties.h"
#include "document/croplogic.h"
#include "document/metatypes.h"
#include "document/transitioninfo.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "foundation/timepair.h"
#include "foundation/timetriple.h"

#include <QDataStream>
#include <QDebug>
#include <QMetaEnum>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Name and value of every enumerator, in declaration order, as reflection sees them.
QString enumText(const QMetaObject &owner, const char *enumName)
{
    // An unknown name gives index -1 and an invalid QMetaEnum without keys. The text is then empty
    // and the comparison fails cleanly.
    const QMetaEnum e = owner.enumerator(owner.indexOfEnumerator(enumName));
    QStringList parts;
    for (int i = 0; i < e.keyCount(); ++i)
        parts << QStringLiteral("%1=%2").arg(QLatin1String(e.key(i))).arg(e.value(i));
    return parts.join(QLatin1Char(' '));
}

template<typename T> QByteArray streamed(const T &value)
{
    // The stream keeps its default settings, and roundTrip reads with the same defaults; setting a
    // version or byte order on one side only would break the match.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

QVariant roundTrip(const QVariant &v)
{
    // With a QVariant as the argument, the bytes carry the type as well as the value, so the
    // reader needs no hint about what follows.
    const QByteArray bytes = streamed(v);
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    return back;
}

} // namespace

TEST(PropertyTypes, EnumNamesAndValuesAreTheStoredOnes)
{
    const struct
    {
        // A reference is enough, because the static meta-objects outlive the table.
        const QMetaObject &owner;
        const char *name;
        const char *expected;
    } cases[] = {
        {Enums::staticMetaObject, "ClipType",
         "UndefinedClip=1 VideoClip=2 AudioClip=4 EffectClip=8 TextClip=16 PhotoClip=32 ColorClip=64 "
         "TransitionClip=128"},
        {Enums::staticMetaObject, "TrackType",
         "UndefinedTrack=1 VideoTrack=2 AudioTrack=4 EffectTrack=8 TextTrack=16 TransitionsTrack=32"},
        {Enums::staticMetaObject, "FrameScaleStrategy", "Fit=0 Crop=1"},
        {Enums::staticMetaObject, "PiPShapeType", "Rect=0 RoundRect=1 Circle=2 SourceAspect=3"},
        {Enums::staticMetaObject, "PiPEffectType",
         "None=0 Pulsation=1 Quake=2 Rotation=3 Pendulum=4 PendulumEdge=5 Flare=6"},
        {Enums::staticMetaObject, "CommandType",
         "DocAspect=0 CreateClip=1 DeleteClip=2 ClipProperty=3 TrackProperty=4 TrackIndex=5 MoveClipToTrack=6 "
         "Undefined=7"},
        {Enums::staticMetaObject, "CommandState", "BeforeUndo=0 AfterUndo=1 BeforeRedo=2 AfterRedo=3"},
        {Enums::staticMetaObject, "CommandMergeStrategy", "DontMerge=0 SamePropSameClip=1 SamePropAnyClip=2"},
        {ClipProperties::staticMetaObject, "PositionEnum",
         "Position_Unknown=0 Position_LeftTop=1 Position_CenterTop=2 Position_RightTop=3 Position_LeftCenter=4 "
         "Position_Center=5 Position_RigthCenter=6 Position_LeftBottom=7 Position_CenterBottom=8 "
         "Position_RightBottom=9 Position_MaxNumber=10"},
        {CropLogic::staticMetaObject, "CropPreset", "BlackBars=0 BlurredBars=1 RemoveBlackBars=2 Custom=3 Invalid=4"},
    };
    // The whole text is compared, so adding, removing, renaming or reordering an enumerator fails.
    // Inserting one before Crop=1, for example, would shift Crop to 2 and change the meaning of a
    // stored 1.
    for (const auto &c : cases)
        EXPECT_EQ(enumText(c.owner, c.name), QLatin1String(c.expected)) << c.name;
}

TEST(PropertyTypes, KeysAreSpelledAsStored)
{
    // A sample across the three groups, the misspelt-looking ones included.
    EXPECT_EQ(PropertyKeys::PosDurationPair, QLatin1String("PosDurationPair"));
    EXPECT_EQ(PropertyKeys::Autolevels, QLatin1String("Autolevels"));
    EXPECT_EQ(PropertyKeys::Html, QLatin1String("Html"));
    EXPECT_EQ(PropertyKeys::PiP, QLatin1String("PiP"));
    EXPECT_EQ(PropertyKeys::PiPGeometry, QLatin1String("PiPGeometry"));
    EXPECT_EQ(PropertyKeys::IsPiP, QLatin1String("IsPiP"));
    EXPECT_EQ(PropertyKeys::HasAudioSubtrack, QLatin1String("HasAudioSubtrack"));
    EXPECT_EQ(PropertyKeys::AudioSilenceDurationHelper, QLatin1String("AudioSilenceDurationHelper"));
    QVariantHash hash;
    // The value goes in under the key constant and is read back under a plain QString, which shows
    // that both convert to the same hash key.
    hash.insert(PropertyKeys::ClipPos, QVariant::fromValue(Time(5)));
    EXPECT_EQ(hash.value(QStringLiteral("ClipPos")).value<Time>(), Time(5));
}

TEST(PropertyTypes, DefaultsOfTheValueTypes)
{
    EXPECT_EQ(TimePair().first, Time());
    EXPECT_EQ(TimeTriple().third, Time());
    const ClipProperties::RotateFlipStruct rf;
    EXPECT_EQ(rf.angle, 0);
    EXPECT_FALSE(rf.hFlip || rf.vFlip);
    const ClipProperties::PiPGeometryStruct pip;
    EXPECT_EQ(pip.x + pip.y + pip.width + pip.height + pip.angle, 0.0);
    // SourceAspect is 3, so this default has to be set explicitly; zeroing the struct would give
    // Rect.
    EXPECT_EQ(pip.shapeType, Enums::SourceAspect);
    EXPECT_EQ(pip.effectType, Enums::None);
    const TransitionInfo none;
    EXPECT_FALSE(none.isPresent());
    // The length is 5 in both lines, so it does not decide presence. The second field does, which
    // the debug form prints as overlappedClip: with only the third field set, the transition
    // counts as absent.
    EXPECT_FALSE((TransitionInfo{Time(5), QString(), QStringLiteral("x")}).isPresent());
    EXPECT_TRUE((TransitionInfo{Time(5), QStringLiteral("n"), QString()}).isPresent());
}

TEST(PropertyTypes, TransitionInfoVariantsCompareOnAllFieldsAndOrderByLength)
{
    const TransitionInfo a{Time(100), QStringLiteral("{a}"), QStringLiteral("{t1}")};
    // Its strings are built separately from those of the first value, so equality has to come from
    // the content and not from shared data.
    const TransitionInfo sameCopy{Time(100), QString(QStringLiteral("{a}")), QString(QStringLiteral("{t1}"))};
    // Differs in the third field, printed as libUuid in the debug form; the next value differs in
    // the second field, overlappedClip.
    const TransitionInfo otherClip{Time(100), QStringLiteral("{a}"), QStringLiteral("{t2}")};
    const TransitionInfo otherNeighbour{Time(100), QStringLiteral("{b}"), QStringLiteral("{t1}")};
    const TransitionInfo longer{Time(200), QStringLiteral("{a}"), QStringLiteral("{t1}")};

    EXPECT_EQ(QVariant::fromValue(a), QVariant::fromValue(sameCopy));
    EXPECT_NE(QVariant::fromValue(a), QVariant::fromValue(otherClip));
    EXPECT_NE(QVariant::fromValue(a), QVariant::fromValue(otherNeighbour));
    EXPECT_NE(QVariant::fromValue(a), QVariant::fromValue(longer));
    // Order looks at the length alone: two values of 100 are unequal, yet neither is less than the
    // other, while 100 sorts before 200. Code that sorts must not take "neither is less" to mean
    // "equal".
    EXPECT_FALSE(a < otherClip);
    EXPECT_FALSE(otherClip < a);
    EXPECT_TRUE(a < longer);
}

TEST(PropertyTypes, RotateFlipVariantsCompareByEqualityOnly)
{
    const ClipProperties::RotateFlipStruct a{90, true, false};
    const ClipProperties::RotateFlipStruct b{90, true, false};
    const ClipProperties::RotateFlipStruct c{180, false, false};
    EXPECT_EQ(QVariant::fromValue(a), QVariant::fromValue(b));
    EXPECT_NE(QVariant::fromValue(a), QVariant::fromValue(c));
    // The less-than operator answers false both ways even for 90 against 180, so it gives no
    // usable order.
    EXPECT_FALSE(a < c);
    EXPECT_FALSE(c < a);
    // The type is known under a short and a qualified name, and both must lead to one id. Data or
    // code that uses either name then finds the same type.
    EXPECT_EQ(QMetaType::type("RotateFlipStruct"), qMetaTypeId<ClipProperties::RotateFlipStruct>());
    EXPECT_EQ(QMetaType::type("ClipProperties::RotateFlipStruct"), qMetaTypeId<ClipProperties::RotateFlipStruct>());
}

TEST(PropertyTypes, CompositeValuesCompareInVariants)
{
    EXPECT_EQ(QVariant::fromValue(TimePair{Time(1), Time(2)}), QVariant::fromValue(TimePair{Time(1), Time(2)}));
    // The values differ in the last component only, so a comparison that stopped at the first
    // would be caught here.
    EXPECT_NE(QVariant::fromValue(TimePair{Time(1), Time(2)}), QVariant::fromValue(TimePair{Time(1), Time(3)}));
    EXPECT_NE(QVariant::fromValue(TimeTriple{Time(1), Time(2), Time(3)}),
              QVariant::fromValue(TimeTriple{Time(1), Time(2), Time(4)}));
    ClipProperties::PiPGeometryStruct p, q;
    // One changed field, the effect, must be enough to make two otherwise default values unequal.
    q.effectType = Enums::Quake;
    EXPECT_NE(QVariant::fromValue(p), QVariant::fromValue(q));
    EXPECT_EQ(QVariant::fromValue(p), QVariant::fromValue(ClipProperties::PiPGeometryStruct()));
}

TEST(PropertyTypes, RegisteredNames)
{
    const struct
    {
        const char *name;
        int id;
    } cases[] = {
        {"Time", qMetaTypeId<Time>()},
        {"TimePair", qMetaTypeId<TimePair>()},
        {"TimeTriple", qMetaTypeId<TimeTriple>()},
        {"TransitionInfo", qMetaTypeId<TransitionInfo>()},
        {"ClipProperties::PiPGeometryStruct", qMetaTypeId<ClipProperties::PiPGeometryStruct>()},
        {"ClipProperties::PositionEnum", qMetaTypeId<ClipProperties::PositionEnum>()},
        {"Enums::FrameScaleStrategy", qMetaTypeId<Enums::FrameScaleStrategy>()},
        {"Enums::ClipType", qMetaTypeId<Enums::ClipType>()},
        {"CropLogic::CropPreset", qMetaTypeId<CropLogic::CropPreset>()},
    };
    // QMetaType::type returns 0 for a name it does not know, and a registered type never has that
    // id, so a missing name fails.
    for (const auto &c : cases)
        EXPECT_EQ(QMetaType::type(c.name), c.id) << c.name;
    // QVariant relies on this flag to convert the enum to and from an integer.
    EXPECT_TRUE(QMetaType::typeFlags(qMetaTypeId<Enums::ClipType>()) & QMetaType::IsEnumeration);
    registerMetaTypes(); // a second call is harmless
}

// A time in a variant streams with its type, as the settings keep it; even the invalid time comes back.
TEST(PropertyTypes, TimeVariantsStreamWithTheirType)
{
    QByteArray bytes;
    {
        // The inner scope closes the writing stream before the same bytes are opened for reading.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(Time::invalid());
    }
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    // Asserted, not merely expected: value() on another type could return a default Time, and the
    // next check would then tell nothing about the stream.
    ASSERT_EQ(back.userType(), qMetaTypeId<Time>());
    EXPECT_FALSE(back.value<Time>().isValid());
}

TEST(PropertyTypes, EnumsStreamAsFourByteIntegers)
{
    // QDataStream writes big-endian by default, so 128 becomes 00 00 00 80.
    EXPECT_EQ(streamed(Enums::TransitionClip), QByteArray::fromHex("00000080"));
    EXPECT_EQ(streamed(Enums::Crop), QByteArray::fromHex("00000001"));
    EXPECT_EQ(streamed(ClipProperties::Position_RigthCenter), QByteArray::fromHex("00000006"));
    EXPECT_EQ(streamed(CropLogic::Invalid), QByteArray::fromHex("00000004"));

    const QVariant values[] = {QVariant::fromValue(ClipProperties::Position_RigthCenter),
                               QVariant::fromValue(Enums::Crop), QVariant::fromValue(Enums::PhotoClip),
                               QVariant::fromValue(CropLogic::RemoveBlackBars)};
    for (const QVariant &v : values) {
        // The size check below works out for PhotoClip as follows: "Enums::ClipType" has 15
        // characters, so 4 + 1 + 4 + 15 + 1 + 4 = 29 bytes. Because the type name is part of the
        // data, renaming an enum type changes what is stored.
        const QVariant back = roundTrip(v);
        EXPECT_EQ(back.userType(), v.userType()) << v.typeName();
        EXPECT_EQ(back, v) << v.typeName();
        // type id, null flag, name length, name + terminating zero, then the 4-byte value
        EXPECT_EQ(streamed(v).size(), 4 + 1 + 4 + int(qstrlen(v.typeName())) + 1 + 4) << v.typeName();
    }
}

TEST(PropertyTypes, DebugForms)
{
    QString out;
    // The QDebug object is a temporary, so it is destroyed and its text is in the string before
    // the comparison. The space at the end of the expected text is the one QDebug adds after a
    // value.
    QDebug(&out) << ClipProperties::RotateFlipStruct{270, false, true};
    EXPECT_EQ(out, QStringLiteral("RotateFlip(angle: 270, hFlip: 0, vFlip: 1) "));

    // QDebug appends to the string, so the previous text has to go first.
    out.clear();
    // 1500 ms is printed as 00:01.500. The uuid is cut to 12 characters including the brace,
    // "{0123456789a", and then gets three dots.
    QDebug(&out) << TransitionInfo{Time::fromMsecs(1500), QString(), QStringLiteral("{0123456789abcdef}")};
    EXPECT_EQ(out,
              QStringLiteral("TransitionInfo(, dur: 00:01.500, libUuid: {0123456789a..., overlappedClip: not set "));

    out.clear();
    // A zero time is printed without a fraction. The two ids treat a missing value differently:
    // libUuid leaves just the dots, whereas overlappedClip says "not set" in the case above.
    QDebug(&out) << TransitionInfo{Time(), QStringLiteral("{fedcba9876543210}"), QString()};
    EXPECT_EQ(out, QStringLiteral("TransitionInfo(, dur: 00:00, libUuid: ..., overlappedClip: {fedcba98765... "));
}
