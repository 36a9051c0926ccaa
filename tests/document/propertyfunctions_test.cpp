/*
 * Pins the lookup functions that turn a property key, clip type, track type, position or ratio
 * into a text, a range or a yes-or-no answer. The tests run tables or loops of inputs against
 * fixed results and include inputs that have no entry, so the fallback is held as firmly as the
 * regular values. The tests share no state and can run in any order. Where several functions
 * classify the same input, one row holds the answers of all of them, which shows how the groups
 * overlap.
 */
#include "document/propertyfunctions.h"
#include "foundation/propertykeys.h"

#include <gtest/gtest.h>

namespace PK = PropertyKeys;

TEST(PropertyFunctions, UndoTexts)
{
    // Different keys may share a text, as LeftTrimSize and PosTrimTriple do. Lookup is
    // case-sensitive: ClipPos has a text, while "clippos" falls through to the empty result like a
    // key that does not exist.
    const struct
    {
        QLatin1String key;
        const char *text;
    } cases[] = {
        {PK::ClipPos, "Перемещение сцены"},
        {PK::PosDurationPair, "Change PosDuraition"},
        {PK::LeftTrimSize, "Изменение обрезки"},
        {PK::PosTrimTriple, "Изменение обрезки"},
        {PK::RightTransition, "Смена перехода"},
        {PK::Hue, "Изменение цветового тона"},
        {PK::PiP, "Change pip"},
        {PK::FrameScaleStrategy, "Изменение кадрирования"},
        {PK::RotateFlip, "Изменение поворота/отражения"},
        {PK::SmartAudioFade, "Переключение автонастройки звука"},
        {PK::TextEffects, "Изменение текста"},
        {PK::TextAnimationSpeed, "Изменение скорости анимации текста"},
        {PK::Subtitle, "Subtitle"},
        {PK::LinkedClips, "Change linked clips"},
        {PK::Autolevels, "Автокоррекция цвета"},
        // Keys without an undo entry.
        {PK::CustomTitle, ""},
        {PK::TransitionPath, ""},
        {PK::SplitHelper, ""},
        {QLatin1String("NoSuchKey"), ""},
        {QLatin1String("clippos"), ""},
    };
    // The expected texts hold UTF-8 bytes, so they go through fromUtf8; QLatin1String would turn
    // each Cyrillic letter into two wrong characters.
    for (const auto &c : cases)
        EXPECT_EQ(clipPropertyUndoText(c.key), QString::fromUtf8(c.text)) << c.key.data();
}

TEST(PropertyFunctions, EditingRanges)
{
    const struct
    {
        QLatin1String key;
        // In each row the second number lies between the first and the third, as 100 lies between
        // 0 and 800 for Volume. Five zeros are the answer for a key without a range, such as Speed
        // or ClipPos.
        ClipPropertyRange range;
    } cases[] = {
        {PK::FreeRotate, {-100, 0, 100, 1, 10}}, {PK::Brightness, {-100, 0, 100, 1, 10}},
        {PK::Contrast, {-100, 0, 100, 1, 10}},   {PK::Saturation, {-100, 0, 100, 1, 10}},
        {PK::Hue, {0, 0, 360, 1, 10}},           {PK::Opacity, {1, 100, 100, 1, 10}},
        {PK::BackColor, {0, 100, 100, 1, 10}},   {PK::Volume, {0, 100, 800, 1, 10}},
        {PK::TextSize, {1, 50, 100, 1, 10}},     {PK::Speed, {0, 0, 0, 0, 0}},
        {PK::ClipPos, {0, 0, 0, 0, 0}},          {QLatin1String(""), {0, 0, 0, 0, 0}},
    };
    // The ranges are compared inside EXPECT_TRUE, so a failure names the key but does not print
    // the numbers.
    for (const auto &c : cases)
        EXPECT_TRUE(clipPropertyRange(c.key) == c.range) << c.key.data();
}

TEST(PropertyFunctions, KeyGroups)
{
    // Columns: duration, crop, visual, audio source.
    const struct
    {
        QLatin1String key;
        // The groups are not exclusive: the crop keys in this table are visual as well, while
        // Contrast is visual only. The two transition sides differ, since LeftTransition counts as
        // visual and RightTransition belongs to no group.
        bool duration, crop, visual, audio;
    } cases[] = {
        {PK::LeftTrimSize, true, false, false, false},   {PK::RightTrimSize, true, false, false, false},
        {PK::ClipDuration, true, false, false, false},   {PK::Speed, true, false, false, false},
        {PK::CropRect, false, true, true, false},        {PK::FrameScaleStrategy, false, true, true, false},
        {PK::BlurBackground, false, true, true, false},  {PK::RotateFlip, false, true, true, false},
        {PK::FreeRotate, false, true, true, false},      {PK::Contrast, false, false, true, false},
        {PK::LeftTransition, false, false, true, false}, {PK::RightTransition, false, false, false, false},
        {PK::LinkedClips, false, false, true, false},    {PK::BackColor, false, false, true, false},
        {PK::PiPGeometry, false, false, true, false},    {PK::Opacity, false, false, false, false},
        {PK::ClipPos, false, false, false, false},       {PK::DetachedAudio, false, false, false, true},
        {PK::SmartAudioFade, false, false, false, true}, {PK::Volume, false, false, false, false},
    };
    // All four questions are put to each key, so a key that slips into an extra group fails just
    // like one that drops out of its own.
    for (const auto &c : cases) {
        EXPECT_EQ(isDurationProperty(c.key), c.duration) << c.key.data();
        EXPECT_EQ(isCropProperty(c.key), c.crop) << c.key.data();
        EXPECT_EQ(isVisualProperty(c.key), c.visual) << c.key.data();
        EXPECT_EQ(isAudioSourceProperty(c.key), c.audio) << c.key.data();
    }
}

TEST(PropertyFunctions, ClipKindsAndTracks)
{
    const struct
    {
        Enums::ClipType type;
        // Croppable is narrower than visual: a ColorClip is visual but cannot be cropped. Text,
        // effect and transition clips count as neither.
        bool visual, croppable;
        Enums::TrackType track;
        const char *text;
    } cases[] = {
        {Enums::VideoClip, true, true, Enums::VideoTrack, "VideoClip"},
        {Enums::PhotoClip, true, true, Enums::VideoTrack, "PhotoClip"},
        {Enums::ColorClip, true, false, Enums::VideoTrack, "ColorClip"},
        {Enums::AudioClip, false, false, Enums::AudioTrack, "AudioClip"},
        {Enums::EffectClip, false, false, Enums::EffectTrack, "EffectClip"},
        {Enums::TextClip, false, false, Enums::TextTrack, "TextClip"},
        {Enums::TransitionClip, false, false, Enums::TransitionsTrack, "TransitionClip"},
        {Enums::UndefinedClip, false, false, Enums::UndefinedTrack, "UndefinedClip"},
        {static_cast<Enums::ClipType>(3), false, false, Enums::UndefinedTrack, "UndefinedClip"},
    };
    // The last row casts 3, which is UndefinedClip (1) and VideoClip (2) together. It must come
    // out as undefined, so the type is matched as a whole value and not tested bit by bit.
    for (const auto &c : cases) {
        EXPECT_EQ(isVisualClipType(c.type), c.visual) << c.text;
        EXPECT_EQ(isCroppableClipType(c.type), c.croppable) << c.text;
        EXPECT_EQ(trackTypeForClipType(c.type), c.track) << c.text;
        EXPECT_EQ(clipTypeToString(c.type), QLatin1String(c.text));
    }
}

TEST(PropertyFunctions, TextFormsRoundTripAndFallBack)
{
    // Doubling from 2 to 128 visits the seven clip types from VideoClip to TransitionClip. Value 1
    // is left to the checks below, because the undefined type is also the fallback and a round
    // trip would prove little. A new type needs a higher limit here.
    for (int bit = 2; bit <= 128; bit <<= 1) {
        const auto type = static_cast<Enums::ClipType>(bit);
        EXPECT_EQ(clipTypeFromString(clipTypeToString(type)), type);
    }
    // Track types end at 32, which gives five round trips.
    for (int bit = 2; bit <= 32; bit <<= 1) {
        const auto type = static_cast<Enums::TrackType>(bit);
        EXPECT_EQ(trackTypeFromString(trackTypeToString(type)), type);
    }
    EXPECT_EQ(clipTypeFromString(QStringLiteral("UndefinedClip")), Enums::UndefinedClip);
    // Names are matched with their exact case; a miss gives the undefined type and no error.
    EXPECT_EQ(clipTypeFromString(QStringLiteral("videoclip")), Enums::UndefinedClip);
    EXPECT_EQ(clipTypeFromString(QString()), Enums::UndefinedClip);
    EXPECT_EQ(trackTypeToString(Enums::UndefinedTrack), QStringLiteral("UndefinedTrack"));
    // 64 is the first bit after TransitionsTrack (32), so it has no name of its own.
    EXPECT_EQ(trackTypeToString(static_cast<Enums::TrackType>(64)), QStringLiteral("UndefinedTrack"));
    // The track name has an extra "s" that the clip name "TransitionClip" lacks, so the two cannot
    // be derived from one another.
    EXPECT_EQ(trackTypeFromString(QStringLiteral("TransitionTrack")), Enums::UndefinedTrack);
    EXPECT_EQ(trackTypeFromString(QStringLiteral("TransitionsTrack")), Enums::TransitionsTrack);
}

TEST(PropertyFunctions, PositionTextForms)
{
    const struct
    {
        // 0 and 10 lie outside the nine real positions, and both are written as "Center".
        int value;
        const char *text;
    } toText[] = {{0, "Center"},       {1, "LeftTop"},     {2, "CenterTop"},   {3, "RightTop"},
                  {4, "LeftCenter"},   {5, "Center"},      {6, "RigthCenter"}, {7, "LeftBottom"},
                  {8, "CenterBottom"}, {9, "RightBottom"}, {10, "Center"}};
    for (const auto &c : toText)
        EXPECT_EQ(positionToString(static_cast<ClipProperties::PositionEnum>(c.value)), QLatin1String(c.text));
    // The loop leaves out 0 and 10 because they do not survive the trip: 0 becomes "Center" and is
    // read back as 5.
    for (int v = 1; v <= 9; ++v) {
        const auto p = static_cast<ClipProperties::PositionEnum>(v);
        EXPECT_EQ(positionFromString(positionToString(p)), p);
    }
    // The text for 6 is "RigthCenter", so this spelling matches no entry and reads as the centre.
    // Changing the text on one side only would turn a saved 6 into 5.
    EXPECT_EQ(positionFromString(QStringLiteral("RightCenter")), ClipProperties::Position_Center);
    EXPECT_EQ(positionFromString(QStringLiteral("Unknown")), ClipProperties::Position_Center);
    EXPECT_EQ(positionFromString(QStringLiteral("lefttop")), ClipProperties::Position_Center);
}

TEST(PropertyFunctions, SpeedStepsAndAspectRatios)
{
    // The steps are multiples of 0.25, which doubles hold exactly, so comparing with == cannot
    // fail on rounding.
    EXPECT_EQ(clipSpeedSteps(), (QVector<double>{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 10.0}));
    EXPECT_EQ(animationSpeedSteps(), (QVector<double>{0.5, 0.75, 1.0, 1.25, 1.5, 2.0}));

    const struct
    {
        // A ratio gets its colon name only when the double matches exactly; otherwise it is
        // printed with two decimals. 1920/1080 rounds to the same double as 16/9 and gives "16:9",
        // but adding 1e-15 moves it a few steps away and gives "1.78". In the same way 2.0 becomes
        // "2.00".
        double ratio;
        const char *text;
    } cases[] = {{16.0 / 9.0, "16:9"}, {4.0 / 3.0, "4:3"},       {1.0, "1:1"},  {0.5625, "9:16"},
                 {0.75, "3:4"},        {1.85, "1.85"},           {2.0, "2.00"}, {16.0 / 9.0 + 1e-15, "1.78"},
                 {2.35, "2.35"},       {1920.0 / 1080.0, "16:9"}};
    for (const auto &c : cases)
        EXPECT_EQ(aspectRatioToString(c.ratio), QLatin1String(c.text)) << c.ratio;
}
