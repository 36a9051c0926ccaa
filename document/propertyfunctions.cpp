/*
 * Answers questions about clip property keys, clip types and enum names from fixed tables. The
 * hashes, sets and step lists are function-local statics, built at first use and only read
 * afterwards, so callers need no set-up call. Enum names are written and read through the same
 * rows, which keeps the two directions in step. Unknown input raises no error: it gives an empty
 * text, a default range, false or a fallback value.
 */
#include "document/propertyfunctions.h"

#include "foundation/propertykeys.h"

#include <QHash>
#include <QSet>

namespace PK = PropertyKeys;

namespace {

// One row of the undo table. The text holds Cyrillic, so it must go through QString::fromUtf8;
// reading it as Latin-1 would garble it.
struct KeyText
{
    QLatin1String key;
    const char *text; // UTF-8
};

// Several keys may share a text, as the four trim keys do, but a key listed twice would keep only
// the text of its last row.
const QHash<QString, QString> &undoTexts()
{
    static const QHash<QString, QString> table = [] {
        const KeyText rows[] = {
            {PK::ClipPos, "Перемещение сцены"},
            {PK::ClipDuration, "Изменение длительности"},
            {PK::PosDurationPair, "Change PosDuraition"},
            {PK::Speed, "Изменение скорости"},
            {PK::LeftTrimSize, "Изменение обрезки"},
            {PK::RightTrimSize, "Изменение обрезки"},
            {PK::LeftRightTrimSize, "Изменение обрезки"},
            {PK::PosTrimTriple, "Изменение обрезки"},
            {PK::LeftTransition, "Смена перехода"},
            {PK::RightTransition, "Смена перехода"},
            {PK::Contrast, "Изменение контраста"},
            {PK::Brightness, "Изменение яркости"},
            {PK::Hue, "Изменение цветового тона"},
            {PK::Saturation, "Изменение насыщенности"},
            {PK::Opacity, "Изменение прозрачности"},
            {PK::PiP, "Change pip"},
            {PK::Sticker, "Change sticker"},
            {PK::PiPGeometry, "Изменение вложенного видео"},
            {PK::CropRect, "Изменение кадрирования"},
            {PK::FrameScaleStrategy, "Изменение кадрирования"},
            {PK::RotateFlip, "Изменение поворота/отражения"},
            {PK::BlurBackground, "Изменение размытия фона"},
            {PK::FreeRotate, "Изменение угла наклона"},
            {PK::Volume, "Изменение громкости"},
            {PK::Loop, "Изменение зацикливания"},
            {PK::DetachedAudio, "Переключение исходного звука"},
            {PK::SmartAudioFade, "Переключение автонастройки звука"},
            {PK::FadeIn, "Изменение плавного появления"},
            {PK::FadeOut, "Изменение плавного затухания"},
            {PK::Html, "Изменение текста"},
            {PK::TextEffects, "Изменение текста"},
            {PK::TextPreset, "Изменение стиля текста"},
            {PK::TextPosition, "Изменение позиции текста"},
            {PK::TextSize, "Изменение размера текста"},
            {PK::TextAnimationSpeed, "Изменение скорости анимации текста"},
            {PK::TextColor, "Изменение цвета текста"},
            {PK::BackColor, "Изменение цвета фона"},
            {PK::FontFamily, "Изменение шрифта"},
            {PK::Subtitle, "Subtitle"},
            {PK::EffectProperties, "Изменение параметров эффекта"},
            {PK::MotionEffects, "Изменение анимации"},
            {PK::VideoEffects, "Изменение фильтров"},
            {PK::LinkedClips, "Change linked clips"},
            {PK::Reverse, "Обратное воспроизведение сцены"},
            {PK::Autolevels, "Автокоррекция цвета"},
        };
        QHash<QString, QString> result;
        for (const KeyText &row : rows)
            result.insert(row.key, QString::fromUtf8(row.text));
        return result;
    }();
    return table;
}

// The rows hold minimum, default and maximum; the last two fields are 1 and 10 for each of them.
// Volume runs from 0 to 800 with a default of 100, so it can go to eight times its default, while
// Opacity and TextSize stop at 1 and never reach 0.
const QHash<QString, ClipPropertyRange> &ranges()
{
    static const QHash<QString, ClipPropertyRange> table = [] {
        const struct
        {
            QLatin1String key;
            qint32 minimum;
            qint32 defaultValue;
            qint32 maximum;
        } rows[] = {
            {PK::FreeRotate, -100, 0, 100},
            {PK::Brightness, -100, 0, 100},
            {PK::Contrast, -100, 0, 100},
            {PK::Saturation, -100, 0, 100},
            {PK::Hue, 0, 0, 360},
            {PK::Opacity, 1, 100, 100},
            // The text page's slider for the title background.
            {PK::BackColor, 0, 100, 100},
            {PK::Volume, 0, 100, 800},
            {PK::TextSize, 1, 50, 100},
        };
        QHash<QString, ClipPropertyRange> result;
        for (const auto &row : rows)
            result.insert(row.key, ClipPropertyRange{row.minimum, row.defaultValue, row.maximum, 1, 10});
        return result;
    }();
    return table;
}

// Converts the keys to QString once, so that later lookups with a QString key need no conversion.
QSet<QString> keySet(std::initializer_list<QLatin1String> keys)
{
    QSet<QString> set;
    for (const QLatin1String &key : keys)
        set.insert(key);
    return set;
}

struct Named
{
    int value;
    const char *text;
};

// Scans the rows in order and returns the first match, so if two rows had the same value the
// earlier name would be used.
template<size_t N> QString nameOf(const Named (&rows)[N], int value, const char *fallback)
{
    for (const Named &row : rows) {
        if (row.value == value)
            return QLatin1String(row.text);
    }
    return QLatin1String(fallback);
}

// The reverse of nameOf(). The match is exact and case-sensitive: "AudioClip" is found,
// "audioclip" gives the fallback.
template<size_t N> int valueOf(const Named (&rows)[N], const QString &text, int fallback)
{
    for (const Named &row : rows) {
        if (text == QLatin1String(row.text))
            return row.value;
    }
    return fallback;
}

// UndefinedClip has no row, yet it survives the round trip: nameOf() falls back to
// "UndefinedClip", and valueOf() finds no such row and falls back to Enums::UndefinedClip.
// Changing a text here makes strings written with the old one unreadable.
const Named clipTypeNames[] = {
    {Enums::VideoClip, "VideoClip"},           {Enums::AudioClip, "AudioClip"},
    {Enums::EffectClip, "EffectClip"},         {Enums::TextClip, "TextClip"},
    {Enums::PhotoClip, "PhotoClip"},           {Enums::ColorClip, "ColorClip"},
    {Enums::TransitionClip, "TransitionClip"},
};

const Named trackTypeNames[] = {
    {Enums::VideoTrack, "VideoTrack"},
    {Enums::AudioTrack, "AudioTrack"},
    {Enums::EffectTrack, "EffectTrack"},
    {Enums::TextTrack, "TextTrack"},
    {Enums::TransitionsTrack, "TransitionsTrack"},
};

// "RigthCenter" is the stored spelling; "Center" is the fallback both ways.
const Named positionNames[] = {
    {ClipProperties::Position_LeftTop, "LeftTop"},           {ClipProperties::Position_CenterTop, "CenterTop"},
    {ClipProperties::Position_RightTop, "RightTop"},         {ClipProperties::Position_LeftCenter, "LeftCenter"},
    {ClipProperties::Position_RigthCenter, "RigthCenter"},   {ClipProperties::Position_LeftBottom, "LeftBottom"},
    {ClipProperties::Position_CenterBottom, "CenterBottom"}, {ClipProperties::Position_RightBottom, "RightBottom"},
};

} // namespace

// Gives an empty string for a key without a row.
QString clipPropertyUndoText(const QString &key)
{
    return undoTexts().value(key);
}

// A key without a row gets a default-constructed ClipPropertyRange, not an error.
ClipPropertyRange clipPropertyRange(const QString &key)
{
    return ranges().value(key);
}

// The combined keys PosDurationPair, LeftRightTrimSize and PosTrimTriple are not in the set, so
// they give false.
bool isDurationProperty(const QString &key)
{
    static const QSet<QString> keys = keySet({PK::LeftTrimSize, PK::RightTrimSize, PK::ClipDuration, PK::Speed});
    return keys.contains(key);
}

// These five keys are also listed in isVisualProperty(); a new crop key has to be added in both
// places to keep that so.
bool isCropProperty(const QString &key)
{
    static const QSet<QString> keys =
        keySet({PK::CropRect, PK::FrameScaleStrategy, PK::BlurBackground, PK::RotateFlip, PK::FreeRotate});
    return keys.contains(key);
}

// Membership follows this list, not the sound of the name: Opacity, Sticker and RightTransition
// give false.
bool isVisualProperty(const QString &key)
{
    static const QSet<QString> keys = keySet({
        PK::Contrast,
        PK::Brightness,
        PK::Hue,
        PK::Saturation,
        PK::LeftTransition,
        PK::VideoEffects,
        PK::TextEffects,
        PK::MotionEffects,
        PK::LinkedClips,
        PK::Reverse,
        PK::Autolevels,
        PK::PiPGeometry,
        PK::Html,
        PK::TextPreset,
        PK::TextPosition,
        PK::TextSize,
        PK::TextAnimationSpeed,
        PK::TextColor,
        PK::BackColor,
        PK::FontFamily,
        PK::CropRect,
        PK::FrameScaleStrategy,
        PK::BlurBackground,
        PK::RotateFlip,
        PK::FreeRotate,
    });
    return keys.contains(key);
}

// Volume, FadeIn and FadeOut give false, though they concern sound too.
bool isAudioSourceProperty(const QString &key)
{
    return key == PK::DetachedAudio || key == PK::SmartAudioFade;
}

// The same three types that trackTypeForClipType() sends to the video track; text and effect clips
// are not among them.
bool isVisualClipType(Enums::ClipType type)
{
    return type == Enums::VideoClip || type == Enums::PhotoClip || type == Enums::ColorClip;
}

// Narrower than isVisualClipType(): a colour clip is visual but cannot be cropped.
bool isCroppableClipType(Enums::ClipType type)
{
    return type == Enums::VideoClip || type == Enums::PhotoClip;
}

// Ascending but unevenly spaced, with 1.0 at index 3. Each value is a multiple of 0.25 and so
// exact as a double, which lets a step be found by plain comparison.
const QVector<double> &clipSpeedSteps()
{
    static const QVector<double> steps{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 10.0};
    return steps;
}

const QVector<double> &animationSpeedSteps()
{
    static const QVector<double> steps{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    return steps;
}

QString aspectRatioToString(double ratio)
{
    // Exact comparison on purpose: the text is also a settings key suffix and must not drift.
    const struct
    {
        double ratio;
        const char *text;
    } known[] = {{16.0 / 9.0, "16:9"}, {4.0 / 3.0, "4:3"}, {1.0, "1:1"}, {0.5625, "9:16"}, {0.75, "3:4"}};
    for (const auto &k : known) {
        // 1920.0 / 1080.0 rounds to the same double as 16.0 / 9.0 and gives "16:9", whereas a
        // typed 1.7778 does not match and gives "1.78".
        if (ratio == k.ratio)
            return QLatin1String(k.text);
    }
    // Two decimals can merge close ratios: 1.849 and 1.851 both become "1.85".
    return QString::number(ratio, 'f', 2);
}

QString clipTypeToString(Enums::ClipType type)
{
    return nameOf(clipTypeNames, type, "UndefinedClip");
}

Enums::ClipType clipTypeFromString(const QString &text)
{
    // The cast cannot produce a stray number, because valueOf() returns either a value from a row
    // or the fallback.
    return static_cast<Enums::ClipType>(valueOf(clipTypeNames, text, Enums::UndefinedClip));
}

QString trackTypeToString(Enums::TrackType type)
{
    return nameOf(trackTypeNames, type, "UndefinedTrack");
}

Enums::TrackType trackTypeFromString(const QString &text)
{
    return static_cast<Enums::TrackType>(valueOf(trackTypeNames, text, Enums::UndefinedTrack));
}

QString positionToString(ClipProperties::PositionEnum position)
{
    return nameOf(positionNames, position, "Center");
}

// Unrecognised text reads as the centre, and that includes "RightCenter", since only the stored
// spelling "RigthCenter" has a row.
ClipProperties::PositionEnum positionFromString(const QString &text)
{
    return static_cast<ClipProperties::PositionEnum>(valueOf(positionNames, text, ClipProperties::Position_Center));
}

Enums::TrackType trackTypeForClipType(Enums::ClipType type)
{
    // There is no default label, so a compiler that checks enum switches can point out a clip type
    // added later. A value outside the enum falls through to UndefinedTrack.
    switch (type) {
    case Enums::VideoClip:
    case Enums::PhotoClip:
    case Enums::ColorClip:
        return Enums::VideoTrack;
    case Enums::AudioClip:
        return Enums::AudioTrack;
    case Enums::EffectClip:
        return Enums::EffectTrack;
    case Enums::TextClip:
        return Enums::TextTrack;
    case Enums::TransitionClip:
        return Enums::TransitionsTrack;
    case Enums::UndefinedClip:
        break;
    }
    return Enums::UndefinedTrack;
}
