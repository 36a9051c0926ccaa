/*
 * Checks what a document clip reports after being built from a library item and after its
 * properties are changed. The small builders below make an item, then a clip on a fixed track, and
 * the tests set properties and read back lengths, edges and media positions. Two kinds of length
 * run through them: trimmed clips compute it from media duration, trims and speed, while the
 * others store it. Several tests also read the clip through its pass views, which must agree with
 * the property readers after each change. The last fixture creates real picture files, since
 * whether a picture animates depends on its content.
 */
#include "document/clipproperties.h"
#include "document/clippropertystore.h"
#include "document/docclip.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "foundation/timepair.h"
#include "foundation/timetriple.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"

#include <QBrush>
#include <QColor>
#include <QProcess>
#include <QRectF>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <tuple>

namespace {

const QString Track = QStringLiteral("{7d6c2bd4-0f7e-4e0e-9b38-3f7e1b0b0001}");

// The cast truncates to whole ticks, so the tests keep to values such as 0.5 or 1.5 that are meant
// to convert without loss.
Time seconds(double s)
{
    return Time(static_cast<qint64>(s * Time::TicksPerSecond));
}

// Each call makes a new uuid, so two items from here count as different media. Tests that need a
// particular uuid, rotation or file overwrite the field before they build the clip.
MediaLibraryItem mediaItem(Enums::ClipType type, Time duration = Time())
{
    MediaLibraryItem item;
    item.clipType = type;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(QStringLiteral("/media/clip.mp4"));
    // A zero duration leaves the key out instead of storing zero. That is how a test says that the
    // media has no length of its own, in which case the duration given to the clip applies.
    if (!duration.isZero())
        item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(duration));
    item.properties.insert(PropertyKeys::ImageSize, QSize(320, 180));
    return item;
}

// The empty string is the clip uuid, which makes the clip generate its own. Non-empty properties
// stand for the entries read from a project and take precedence over the position given here.
DocClipPtr newClip(Enums::ClipType type, const MediaLibraryItem &item, Time position = Time(), Time duration = Time(),
                   const DocClip::PropertyHash &properties = {})
{
    return DocClipPtr::create(type, Track, item, position, duration, QString(), properties);
}

// No clip duration is passed: a video derives its length from the media duration, so a new one
// covers the whole media.
DocClipPtr video(Time mediaDuration = seconds(30), Time position = Time())
{
    return newClip(Enums::VideoClip, mediaItem(Enums::VideoClip, mediaDuration), position);
}

// A variant that holds no Time converts to a default one, so a missing key reads like a stored
// zero. Where the difference matters, the tests ask hasProperty or isValid as well.
Time timeOf(const QVariant &v)
{
    return v.value<Time>();
}

} // namespace

// The file named by the item need not exist for this test: the missing state is set on the item by
// hand, and the clip has to pass it on along with the size, rotation and sound flag.
TEST(DocClip, IdentityAndMediaFactsComeFromTheItem)
{
    MediaLibraryItem item = mediaItem(Enums::VideoClip, seconds(12));
    item.properties.insert(PropertyKeys::Rotation, 90);
    item.properties.insert(PropertyKeys::HasAudioSubtrack, true);
    item.fileMissing = true;

    const DocClipPtr clip = newClip(Enums::VideoClip, item);
    EXPECT_EQ(clip->type(), Enums::VideoClip);
    EXPECT_EQ(clip->libUuid(), item.uuid);
    EXPECT_EQ(clip->trackUuid(), Track);
    EXPECT_EQ(clip->filePath(), QStringLiteral("/media/clip.mp4"));
    EXPECT_EQ(clip->mediaDuration(), seconds(12));
    EXPECT_EQ(clip->imageSize(), QSize(320, 180));
    EXPECT_EQ(clip->rotation(), 90);
    EXPECT_TRUE(clip->hasAudioSubtrack());
    EXPECT_TRUE(clip->isFileMissing());
    EXPECT_FALSE(clip->imageAnimationSupport());
    // A new clip gets a fresh braced uuid; a given one is kept.
    EXPECT_FALSE(QUuid(clip->uuid()).isNull());
    EXPECT_TRUE(clip->uuid().startsWith(QLatin1Char('{')));
    // Two clips made from one library item share its libUuid but must not share their own uuid,
    // since that is what identifies a clip.
    EXPECT_NE(clip->uuid(), newClip(Enums::VideoClip, item)->uuid());
    const DocClip kept(Enums::VideoClip, Track, item, Time(), Time(), QStringLiteral("{given}"));
    EXPECT_EQ(kept.uuid(), QStringLiteral("{given}"));

    // An alias path takes precedence over the item's file. It is set on the item after the clips
    // above were made, so a new clip is built to see it.
    item.aliasFilePath = QStringLiteral("/cache/remuxed.mp4");
    EXPECT_EQ(newClip(Enums::VideoClip, item)->filePath(), QStringLiteral("/cache/remuxed.mp4"));
}

// The two predicates are independent: a video satisfies both, a photo or colour only the first,
// sound and effects only the second, and titles and transitions neither.
TEST(DocClip, KindPredicates)
{
    const struct
    {
        Enums::ClipType type;
        bool visual, videoAudioOrEffect;
    } cases[] = {
        {Enums::VideoClip, true, true},        {Enums::PhotoClip, true, false},      {Enums::ColorClip, true, false},
        {Enums::AudioClip, false, true},       {Enums::EffectClip, false, true},     {Enums::TextClip, false, false},
        {Enums::TransitionClip, false, false}, {Enums::UndefinedClip, false, false},
    };
    for (const auto &c : cases) {
        const DocClipPtr clip = newClip(c.type, mediaItem(c.type, seconds(5)));
        EXPECT_EQ(clip->isVisual(), c.visual) << c.type;
        EXPECT_EQ(clip->isVideoAudioOrEffect(), c.videoAudioOrEffect) << c.type;
    }
}

// The table fixes the complete set of properties a new clip of each kind holds, including the type
// of each value. A default that is added, dropped or changed to another type has to be changed
// here too. Trimmed kinds get trims and speed but no ClipDuration; the others get ClipDuration but
// no trims.
TEST(DocClip, DefaultsOfEveryClipType)
{
    const QVariant emptyList = QStringList();
    const QVariant zeroTime = QVariant::fromValue(Time());
    const DocClip::PropertyHash crop{
        {PropertyKeys::Contrast, 0},
        {PropertyKeys::Brightness, 0},
        {PropertyKeys::Hue, 0},
        {PropertyKeys::Saturation, 0},
        {PropertyKeys::RotateFlip, QVariant::fromValue(ClipProperties::RotateFlipStruct())},
        {PropertyKeys::CropRect, QRectF(0, 0, 0, 0)},
        {PropertyKeys::FrameScaleStrategy, QVariant::fromValue(Enums::Fit)},
        {PropertyKeys::BlurBackground, true},
        {PropertyKeys::MotionEffects, emptyList},
        {PropertyKeys::VideoEffects, emptyList},
        {PropertyKeys::TextEffects, emptyList},
        {PropertyKeys::LinkedClips, emptyList},
        {PropertyKeys::FreeRotate, 0},
    };
    const DocClip::PropertyHash sound{
        {PropertyKeys::FadeIn, zeroTime}, {PropertyKeys::FadeOut, zeroTime}, {PropertyKeys::Volume, 100}};

    // The base comes by value, so each table row extends its own copy and the shared groups stay
    // as they are. A key present in both takes the value from the second set.
    auto with = [](DocClip::PropertyHash base, const DocClip::PropertyHash &more) {
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            base.insert(it.key(), it.value());
        return base;
    };
    // The trims are zero and there is no ClipDuration entry, although the test passes 5 s: for
    // trimmed kinds the given duration is not stored.
    const DocClip::PropertyHash trims{{PropertyKeys::ClipPos, zeroTime},
                                      {PropertyKeys::LeftTrimSize, zeroTime},
                                      {PropertyKeys::RightTrimSize, zeroTime},
                                      {PropertyKeys::Speed, 1.0}};
    const auto stored = [&](Time length) {
        return DocClip::PropertyHash{{PropertyKeys::ClipPos, zeroTime},
                                     {PropertyKeys::ClipDuration, QVariant::fromValue(length)}};
    };

    const struct
    {
        Enums::ClipType type;
        DocClip::PropertyHash expected;
    } cases[] = {
        {Enums::VideoClip, with(with(with(trims, crop), sound), {{PropertyKeys::DetachedAudio, false},
                                                                 {PropertyKeys::SmartAudioFade, false},
                                                                 {PropertyKeys::Reverse, false}})},
        {Enums::AudioClip, with(with(trims, sound), {{PropertyKeys::Loop, false}})},
        {Enums::PhotoClip, with(with(stored(seconds(5)), crop), {{PropertyKeys::Autolevels, false}})},
        {Enums::ColorClip, with(stored(seconds(5)), {{PropertyKeys::VideoEffects, emptyList},
                                                     {PropertyKeys::TextEffects, emptyList},
                                                     {PropertyKeys::Brush, QVariant::fromValue(QBrush(Qt::red))}})},
        // Without an application there is no preset library: the item's properties are empty.
        {Enums::EffectClip, with(stored(seconds(5)), {{PropertyKeys::EffectProperties, QVariantHash()}})},
        {Enums::TransitionClip, with(stored(seconds(5)), {{PropertyKeys::EffectProperties, QVariantHash()}})},
        {Enums::TextClip, with(stored(seconds(5)),
                               {{PropertyKeys::Html, QString()},
                                {PropertyKeys::TextPreset, QStringLiteral("{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}")},
                                {PropertyKeys::TextAnimationSpeed, 1.0},
                                {PropertyKeys::TextColor, QColor()},
                                {PropertyKeys::BackColor, QColor()},
                                {PropertyKeys::TextSize, 1.0},
                                {PropertyKeys::TextPosition, QVariant::fromValue(ClipProperties::Position_Center)}})},
        {Enums::UndefinedClip, stored(seconds(5))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        MediaLibraryItem item = mediaItem(c.type);
        // The brush is set for each kind, but the table expects it among the properties of the
        // colour clip alone. For another kind it would show up as an extra key in the size check.
        item.brush = QBrush(Qt::red);
        // No media duration: the given duration becomes the stored length of the non-trimmed kinds.
        const DocClipPtr clip = newClip(c.type, item, Time(), seconds(5));
        const DocClip::PropertyHash actual = clip->properties();
        // Equal sizes, together with each expected key being found below, prove that the two sets
        // of keys are the same. The lookup by itself would miss an extra property.
        EXPECT_EQ(actual.keys().size(), c.expected.keys().size());
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            ASSERT_TRUE(actual.contains(it.key())) << qPrintable(it.key());
            // QVariant comparison may convert between types, so an int 0 can equal a double 0.0.
            // Comparing the type ids first catches a default stored with the wrong type.
            EXPECT_EQ(actual.value(it.key()).userType(), it.value().userType()) << qPrintable(it.key());
            EXPECT_TRUE(actual.value(it.key()) == it.value()) << qPrintable(it.key());
        }
    }
}

// The photo has no media duration, so the 3 s passed in are stored and also read back as the
// clip's length; the end is 2 + 3 = 5 s.
TEST(DocClip, NewPhotoStoresGivenDurationAndCropDefaults)
{
    const DocClipPtr clip = newClip(Enums::PhotoClip, mediaItem(Enums::PhotoClip), seconds(2), seconds(3));
    EXPECT_EQ(timeOf(clip->properties().value(PropertyKeys::ClipDuration)), seconds(3));
    EXPECT_EQ(clip->clipDuration(), seconds(3));
    EXPECT_EQ(clip->clipPos(), seconds(2));
    EXPECT_EQ(clip->clipEnd(), seconds(5));
    EXPECT_TRUE(clip->property(PropertyKeys::BlurBackground).toBool());
    EXPECT_EQ(clip->property(PropertyKeys::FrameScaleStrategy).value<Enums::FrameScaleStrategy>(), Enums::Fit);
    // Photo lengths are not derived from trims: the trim keys read as plain (absent) entries.
    EXPECT_FALSE(clip->property(PropertyKeys::LeftTrimSize).isValid());
    EXPECT_FALSE(clip->property(PropertyKeys::Speed).isValid());
}

// The media says 7 s and the caller 3 s; the media wins. The given duration is a fallback for
// items that carry none.
TEST(DocClip, NonTrimmedClipPrefersMediaDurationOverGivenOne)
{
    // An animated picture knows its own length.
    const DocClipPtr clip = newClip(Enums::PhotoClip, mediaItem(Enums::PhotoClip, seconds(7)), Time(), seconds(3));
    EXPECT_EQ(clip->clipDuration(), seconds(7));
}

// The length is (media - left trim - right trim) / speed, worked out when it is read. At speed 2
// the untrimmed 30 s last 15 s; with 4 s and 6 s trimmed, 20 s of media remain and last 10 s.
// Trims are measured in media time, while position and length are in timeline time.
TEST(DocClip, VideoLengthFollowsTrimsAndSpeed)
{
    const DocClipPtr clip = video(seconds(30), seconds(1));
    // The key is not stored, yet property() further down answers it with the computed length. Code
    // that needs the length has to read it, not test for the entry.
    EXPECT_FALSE(clip->hasProperty(PropertyKeys::ClipDuration));
    EXPECT_TRUE(clip->durationFromTrims());
    EXPECT_EQ(clip->clipDuration(), seconds(30));
    EXPECT_EQ(timeOf(clip->property(PropertyKeys::ClipDuration)), seconds(30));

    clip->setProperty(PropertyKeys::Speed, 2.0);
    EXPECT_EQ(clip->clipDuration(), seconds(15));
    clip->setProperty(PropertyKeys::LeftTrimSize, QVariant::fromValue(seconds(4)));
    clip->setProperty(PropertyKeys::RightTrimSize, QVariant::fromValue(seconds(6)));
    EXPECT_EQ(clip->clipDuration(), seconds(10));
    EXPECT_EQ(clip->clipEnd(), seconds(11));

    // These three keys are composed from other properties when read. They give position with
    // length, both trims, and position with both trims, so that a caller gets matching values in
    // one call.
    EXPECT_EQ(clip->property(PropertyKeys::PosDurationPair).value<TimePair>(), (TimePair{seconds(1), seconds(10)}));
    EXPECT_EQ(clip->property(PropertyKeys::LeftRightTrimSize).value<TimePair>(), (TimePair{seconds(4), seconds(6)}));
    EXPECT_EQ(clip->property(PropertyKeys::PosTrimTriple).value<TimeTriple>(),
              (TimeTriple{seconds(1), seconds(4), seconds(6)}));
    EXPECT_EQ(clip->property(PropertyKeys::Speed).toDouble(), 2.0);
    EXPECT_EQ(clip->leftTrimSize(), seconds(4));
    EXPECT_EQ(clip->rightTrimSize(), seconds(6));
}

// The right trim absorbs the request: media - left trim - length * speed. With 30 s of media and 5
// s trimmed on the left, 10 s leave a right trim of 15 s, or 5 s at double speed. A request for 40
// s would give -15 s and is held at zero, so the clip ends with its media. An invalid time also
// clears the trim.
TEST(DocClip, SettingDurationOfTrimmedClipBecomesRightTrim)
{
    const struct
    {
        const char *what;
        double speed;
        Time requested;
        Time rightTrim;
    } cases[] = {
        {"10 s of the 25 s after the left trim", 1.0, seconds(10), seconds(15)},
        {"longer than the media", 1.0, seconds(40), Time()},
        {"at double speed 10 s use 20 s of media", 2.0, seconds(10), seconds(5)},
        {"not set", 1.0, Time::invalid(), Time()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const DocClipPtr clip = video(seconds(30));
        clip->setProperty(PropertyKeys::LeftTrimSize, QVariant::fromValue(seconds(5)));
        clip->setProperty(PropertyKeys::Speed, c.speed);
        // The left trim and speed are set before the length because the right trim is worked out
        // from both at this moment. A later change of speed changes the length and not the trim.
        clip->setProperty(PropertyKeys::ClipDuration, QVariant::fromValue(c.requested));
        EXPECT_FALSE(clip->hasProperty(PropertyKeys::ClipDuration));
        // The stored entry and the accessor are checked separately, since the clip could keep a
        // right value in one and an outdated one in the other.
        EXPECT_EQ(timeOf(clip->properties().value(PropertyKeys::RightTrimSize)), c.rightTrim);
        EXPECT_EQ(clip->rightTrimSize(), c.rightTrim);
    }
}

TEST(DocClip, SilenceIsAStoredLengthAudioClip)
{
    MediaLibraryItem silence = mediaItem(Enums::AudioClip);
    // This uuid is what turns the sound into a stored-length clip. An audio item with another uuid
    // gets trims even when it has no media duration, as the table of defaults shows.
    silence.uuid = QStringLiteral("5f181365-5301-4242-bbef-cdbcc8b25da2");
    const DocClipPtr clip = newClip(Enums::AudioClip, silence, Time(), seconds(4));
    EXPECT_FALSE(clip->durationFromTrims());
    EXPECT_EQ(clip->clipDuration(), seconds(4));
    EXPECT_FALSE(clip->property(PropertyKeys::Speed).isValid());

    // Setting its length stores it as given.
    clip->setProperty(PropertyKeys::ClipDuration, QVariant::fromValue(seconds(9)));
    EXPECT_EQ(clip->clipDuration(), seconds(9));
    EXPECT_FALSE(clip->hasProperty(PropertyKeys::RightTrimSize));

    // Any other sound is trimmed.
    EXPECT_TRUE(newClip(Enums::AudioClip, mediaItem(Enums::AudioClip, seconds(3)))->durationFromTrims());
}

// Entries from the project win over the arguments: the position is 8 s and not 1 s. The stored
// ClipDuration of 99 s is dropped because a video computes its own, 30 - 2 - 3 = 25 s. Keys the
// clip does not know are kept, even with an invalid value, so they are not lost when a project is
// read.
TEST(DocClip, ClipFromProjectTakesItsEntries)
{
    const DocClip::PropertyHash stored{
        {PropertyKeys::ClipPos, QVariant::fromValue(seconds(8))},
        {PropertyKeys::LeftTrimSize, QVariant::fromValue(seconds(2))},
        {PropertyKeys::RightTrimSize, QVariant::fromValue(seconds(3))},
        {PropertyKeys::ClipDuration, QVariant::fromValue(seconds(99))},
        {PropertyKeys::Volume, 40},
        {PropertyKeys::Reverse, true},
        {QStringLiteral("UnknownKey"), QVariant()},
    };
    // No Speed entry: speed 0, so the length is the untrimmed remainder without division.
    const DocClipPtr clip =
        newClip(Enums::VideoClip, mediaItem(Enums::VideoClip, seconds(30)), seconds(1), Time(), stored);
    EXPECT_EQ(clip->clipPos(), seconds(8));
    EXPECT_EQ(clip->clipDuration(), seconds(25));
    EXPECT_FALSE(clip->hasProperty(PropertyKeys::ClipDuration));
    EXPECT_EQ(clip->property(PropertyKeys::Volume).toInt(), 40);
    EXPECT_TRUE(clip->isReversed());
    EXPECT_TRUE(clip->property(PropertyKeys::Reverse).toBool());
    EXPECT_TRUE(clip->hasProperty(QStringLiteral("UnknownKey")));
    EXPECT_EQ(clip->property(PropertyKeys::Contrast).toInt(), 0); // defaults fill the rest

    // Without ClipPos the given position is taken and stored.
    const DocClipPtr placed = newClip(Enums::PhotoClip, mediaItem(Enums::PhotoClip), seconds(6), Time(),
                                      {{PropertyKeys::ClipDuration, QVariant::fromValue(seconds(2))}});
    EXPECT_EQ(placed->clipPos(), seconds(6));
    EXPECT_EQ(timeOf(placed->properties().value(PropertyKeys::ClipPos)), seconds(6));
    EXPECT_EQ(placed->clipDuration(), seconds(2));
}

// A transition counts as present when it names a neighbouring clip and has a length. The left one,
// 1 s long, moves the visible start from 20 to 21 s; the right one, 2 s long, moves the end from
// 30 to 28 s. That leaves 7 s between them.
TEST(DocClip, VisibleRangeSkipsPresentTransitionsOnly)
{
    const DocClipPtr clip = video(seconds(10), seconds(20));
    TransitionInfo left{seconds(1), QString(), QStringLiteral("{t}")};
    clip->setProperty(PropertyKeys::LeftTransition, QVariant::fromValue(left));
    EXPECT_EQ(clip->startAfterLeftTransition(), seconds(20)); // no neighbour: not present

    left.overlappedClip = QStringLiteral("{neighbour}");
    clip->setProperty(PropertyKeys::LeftTransition, QVariant::fromValue(left));
    clip->setProperty(PropertyKeys::RightTransition,
                      QVariant::fromValue(TransitionInfo{seconds(2), QStringLiteral("{next}"), QStringLiteral("{t}")}));
    EXPECT_EQ(clip->visibleStart(), seconds(21));
    EXPECT_EQ(clip->visibleEnd(), seconds(28));
    EXPECT_EQ(clip->durationBetweenTransitions(), seconds(7));

    // With zero length the right transition is not present even though a neighbour is named, so
    // the end returns to the full 30 s.
    clip->setProperty(PropertyKeys::RightTransition,
                      QVariant::fromValue(TransitionInfo{Time(), QStringLiteral("{next}"), QString()}));
    EXPECT_EQ(clip->endBeforeRightTransition(), seconds(30));
}

// A pass over a track reads each clip's position, edges and attachments at once: it must read what
// the property readers give, for every shape an edge or an attachment list takes in a project.
TEST(DocClip, PassViewReadsWhatThePropertiesHold)
{
    namespace PK = PropertyKeys;
    // The edges are plain variants so that a case can hold something other than a transition. An
    // invalid variant or an empty key means that the property is not set at all, which differs
    // from setting an empty value.
    struct Case
    {
        const char *name;
        QVariant left;
        QVariant right;
        QString attachmentKey;
        QVariant attachments;
    };
    const QVariant transition =
        QVariant::fromValue(TransitionInfo{seconds(1), QStringLiteral("{n}"), QStringLiteral("{t}")});
    // An edge with a length but no uuids still holds a TransitionInfo. The view must give its size
    // and point at empty strings, not return null pointers.
    const QVariant lengthOnly = QVariant::fromValue(TransitionInfo{seconds(2), QString(), QString()});
    const Case cases[] = {
        {"no edges, no attachments", {}, {}, {}, {}},
        {"both edges", transition, lengthOnly, {}, {}},
        {"an edge that holds no transition", QVariant(5), QVariant(), {}, {}},
        {"an empty effect list", transition, {}, QString(PK::VideoEffects), QStringList()},
        {"a motion effect", {}, transition, QString(PK::MotionEffects), QStringList{QStringLiteral("{m}")}},
        {"a title", {}, {}, QString(PK::TextEffects), QStringList{QStringLiteral("{a}"), QStringLiteral("{b}")}},
        {"a linked clip stored as a string", {}, {}, QString(PK::LinkedClips), QStringLiteral("{l}")},
        {"an empty string", {}, {}, QString(PK::LinkedClips), QString()},
    };
    for (const Case &c : cases) {
        // Each case starts from a new clip, so an edge or attachment from one row cannot influence
        // the next.
        const DocClipPtr clip = newClip(Enums::PhotoClip, mediaItem(Enums::PhotoClip), seconds(7), seconds(3));
        if (c.left.isValid())
            clip->setProperty(PK::LeftTransition, c.left);
        if (c.right.isValid())
            clip->setProperty(PK::RightTransition, c.right);
        if (!c.attachmentKey.isEmpty())
            clip->setProperty(c.attachmentKey, c.attachments);
        const DocClip::PassView view = clip->passView();
        EXPECT_EQ(view.pos, seconds(7)) << c.name;
        // The flag is compared with the full list of uuids, so the quick answer and the slow one
        // must agree on empty lists, single strings and empty strings alike.
        EXPECT_EQ(view.hasAttachments, !clip->attachedClipUuids().isEmpty()) << c.name;
        // The pairs refer to the edges inside the view, which has to live as long as this array.
        // Each is matched with the property key it must agree with.
        const std::pair<const DocClip::EdgeTransition &, QLatin1String> edges[] = {{view.left, PK::LeftTransition},
                                                                                   {view.right, PK::RightTransition}};
        for (const auto &edge : edges) {
            const QVariant held = clip->property(edge.second);
            // The type of the held value decides, not whether the key exists. A missing key and an
            // entry holding the number 5 both have to read as a null transition with zero size.
            if (held.userType() != qMetaTypeId<TransitionInfo>()) {
                EXPECT_EQ(edge.first.transition, nullptr) << c.name << edge.second.data();
                EXPECT_TRUE(edge.first.size.isZero()) << c.name << edge.second.data();
                continue;
            }
            const TransitionInfo info = held.value<TransitionInfo>();
            EXPECT_EQ(edge.first.size, info.dur) << c.name << edge.second.data();
            // Checked with ASSERT because the next line dereferences the pointer; after a mere
            // EXPECT a null pointer would crash the whole test program.
            ASSERT_NE(edge.first.transition, nullptr) << c.name << edge.second.data();
            EXPECT_EQ(*edge.first.transition, info.libUuid) << c.name << edge.second.data();
            ASSERT_NE(edge.first.neighbour, nullptr) << c.name << edge.second.data();
            EXPECT_EQ(*edge.first.neighbour, info.overlappedClip) << c.name << edge.second.data();
        }
    }
}

// A pass reads a clip's length, edges and attachments from values the clip keeps beside its position.
// Each step below changes one property the way an edit or a project read does; after it the length,
// the edges and the attachment flag read what the step set (worked out here from the values set), on
// the editing thread's unlocked view and on the locked one alike.
TEST(DocClip, WhatAPassReadsFollowsEveryChangeOfItsProperties)
{
    namespace PK = PropertyKeys;
    // The constructor makes everything after the length optional, so {seconds(4)} describes a clip
    // without edges or attachments. The order is length, left size, left uuid, right size, right
    // uuid, attached.
    struct Expected
    {
        Expected(Time length, Time leftSize = {}, QString leftTransition = {}, Time rightSize = {},
                 QString rightTransition = {}, bool attached = false)
            : length(length)
            , leftSize(leftSize)
            , leftTransition(std::move(leftTransition))
            , rightSize(rightSize)
            , rightTransition(std::move(rightTransition))
            , attached(attached)
        {
        }
        Time length;
        Time leftSize; // zero, and no uuid: the left edge names no transition
        QString leftTransition;
        Time rightSize;
        QString rightTransition;
        bool attached;
    };
    // A step sets one property, and its expectation describes the whole clip afterwards. The steps
    // of a table run on the same clip and build on each other, so moving or removing one changes
    // what the later rows must expect.
    struct Step
    {
        const char *name;
        QString key;
        QVariant value;
        Expected expected;
    };
    // The arguments follow the field order of TransitionInfo: length, neighbouring clip, then the
    // uuid of the transition itself.
    const auto edge = [](double size, const char *neighbour, const char *transition) {
        return QVariant::fromValue(
            TransitionInfo{seconds(size), QString::fromLatin1(neighbour), QString::fromLatin1(transition)});
    };
    const QString t1 = QStringLiteral("{t1}");
    const QString t2 = QStringLiteral("{t2}");
    const QString t3 = QStringLiteral("{t3}");

    // A photo: its own length, 3 s when made.
    const Step photoSteps[] = {
        {"a photo's length", QString(PK::ClipDuration), QVariant::fromValue(seconds(4)), {seconds(4)}},
        {"a left edge", QString(PK::LeftTransition), edge(1, "{p}", "{t1}"), {seconds(4), seconds(1), t1}},
        {"a right edge",
         QString(PK::RightTransition),
         edge(0.5, "{n}", "{t2}"),
         {seconds(4), seconds(1), t1, seconds(0.5), t2}},
        {"the left edge replaced",
         QString(PK::LeftTransition),
         edge(2, "{p}", "{t3}"),
         {seconds(4), seconds(2), t3, seconds(0.5), t2}},
        {"a title attached",
         QString(PK::TextEffects),
         QStringList{QStringLiteral("{a}")},
         {seconds(4), seconds(2), t3, seconds(0.5), t2, true}},
        {"a motion effect attached",
         QString(PK::MotionEffects),
         QStringList{QStringLiteral("{m}")},
         {seconds(4), seconds(2), t3, seconds(0.5), t2, true}},
        {"the title gone, the motion kept",
         QString(PK::TextEffects),
         QStringList(),
         {seconds(4), seconds(2), t3, seconds(0.5), t2, true}},
        {"the motion gone", QString(PK::MotionEffects), QStringList(), {seconds(4), seconds(2), t3, seconds(0.5), t2}},
        {"the right edge emptied", QString(PK::RightTransition), edge(0, "", ""), {seconds(4), seconds(2), t3}},
        {"the left edge of another kind", QString(PK::LeftTransition), QVariant(5), {seconds(4)}},
        {"a linked clip as a string",
         QString(PK::LinkedClips),
         QStringLiteral("{l}"),
         {seconds(4), {}, {}, {}, {}, true}},
        {"the length again",
         QString(PK::ClipDuration),
         QVariant::fromValue(seconds(6)),
         {seconds(6), {}, {}, {}, {}, true}},
        {"a position", QString(PK::ClipPos), QVariant::fromValue(seconds(9)), {seconds(6), {}, {}, {}, {}, true}},
    };
    // A video of 30 s: its length is what the trims leave at its speed.
    const Step videoSteps[] = {
        {"a left trim", QString(PK::LeftTrimSize), QVariant::fromValue(seconds(4)), {seconds(26)}},
        {"a right trim", QString(PK::RightTrimSize), QVariant::fromValue(seconds(6)), {seconds(20)}},
        {"double speed", QString(PK::Speed), 2.0, {seconds(10)}},
        // A length asked of a video becomes a right trim: 30 - 4 - 5 * 2 = 16 s.
        {"a length asked for", QString(PK::ClipDuration), QVariant::fromValue(seconds(5)), {seconds(5)}},
        {"normal speed", QString(PK::Speed), 1.0, {seconds(10)}},
        {"a right edge", QString(PK::RightTransition), edge(1, "{n}", "{t2}"), {seconds(10), {}, {}, seconds(1), t2}},
    };
    // The lambda returns void, as ASSERT needs. A failed ASSERT leaves just this call, so the
    // remaining steps still run and report under their own names.
    const auto check = [](const DocClipPtr &clip, const Expected &expected, const char *name) {
        EXPECT_EQ(clip->clipDuration(), expected.length) << name;
        // The end is compared with the current position plus the expected length, which catches an
        // end left over from before a change of either one.
        EXPECT_EQ(clip->clipEnd(), clip->clipPos() + expected.length) << name;
        // The list holds copies of both views, but the pointers inside them lead to values owned
        // by the clip. No property may be set while this loop runs.
        for (const DocClip::PassView &view : {clip->passView(), clip->passViewOnEditingThread()}) {
            EXPECT_EQ(view.pos, clip->clipPos()) << name;
            EXPECT_EQ(view.length, expected.length) << name;
            EXPECT_EQ(view.hasAttachments, expected.attached) << name;
            // Every edge below names the clip before as "{p}" and the clip after as "{n}".
            const std::tuple<const DocClip::EdgeTransition &, Time, QString, QString> edges[] = {
                {view.left, expected.leftSize, expected.leftTransition, QStringLiteral("{p}")},
                {view.right, expected.rightSize, expected.rightTransition, QStringLiteral("{n}")}};
            for (const auto &each : edges) {
                const DocClip::EdgeTransition &seen = std::get<0>(each);
                // An empty expected uuid covers two states: an edge emptied with edge(0, "", "")
                // still gives a pointer to an empty uuid, while a value of another type gives
                // null. The size must be zero in both.
                if (std::get<2>(each).isEmpty()) {
                    // No transition named: an emptied edge keeps its empty uuid, another kind none.
                    EXPECT_TRUE(!seen.transition || seen.transition->isEmpty()) << name;
                    EXPECT_TRUE(seen.size.isZero()) << name;
                    continue;
                }
                ASSERT_NE(seen.transition, nullptr) << name;
                EXPECT_EQ(*seen.transition, std::get<2>(each)) << name;
                ASSERT_NE(seen.neighbour, nullptr) << name;
                EXPECT_EQ(*seen.neighbour, std::get<3>(each)) << name;
                EXPECT_EQ(seen.size, std::get<1>(each)) << name;
            }
        }
        EXPECT_EQ(clip->attachedClipUuids().isEmpty(), !expected.attached) << name;
    };
    const DocClipPtr photo = newClip(Enums::PhotoClip, mediaItem(Enums::PhotoClip), seconds(7), seconds(3));
    // Checked before the first step, so that values the clip prepares while it is built are
    // covered and not just those refreshed by a change.
    check(photo, {seconds(3)}, "a new photo");
    for (const Step &step : photoSteps) {
        photo->setProperty(step.key, step.value);
        check(photo, step.expected, step.name);
    }
    // The video steps follow the length formula. The left trim leaves 30 - 4 = 26 s, the right
    // trim 20 s, and double speed 10 s. Asking for 5 s sets the right trim to 16 s, and back at
    // normal speed 30 - 4 - 16 = 10 s remain.
    const DocClipPtr clip = video(seconds(30), seconds(2));
    check(clip, {seconds(30)}, "a new video");
    for (const Step &step : videoSteps) {
        clip->setProperty(step.key, step.value);
        check(clip, step.expected, step.name);
    }
    // The right trim came from the request for 5 s at double speed. It must still be 16 s after
    // the speed went back to 1, because the trim is kept and the length recomputed.
    EXPECT_EQ(clip->rightTrimSize(), seconds(16));

    // Properties handed over whole, as a project read makes a clip.
    DocClip::PropertyHash read;
    // The entries arrive together through the constructor and not through setProperty, so this
    // covers the other way into the values a pass reads. The stored 8 s also win over the 3 s
    // passed as an argument.
    read.insert(PK::ClipDuration, QVariant::fromValue(seconds(8)));
    read.insert(PK::LeftTransition, edge(1.5, "{p}", "{t1}"));
    read.insert(PK::RightTransition, edge(0.5, "{n}", "{t3}"));
    read.insert(PK::VideoEffects, QStringList{QStringLiteral("{e}")});
    check(newClip(Enums::PhotoClip, mediaItem(Enums::PhotoClip), seconds(1), seconds(3), read),
          {seconds(8), seconds(1.5), t1, seconds(0.5), t3, true}, "a photo read");
    DocClip::PropertyHash readVideo;
    readVideo.insert(PK::LeftTrimSize, QVariant::fromValue(seconds(2)));
    readVideo.insert(PK::RightTrimSize, QVariant::fromValue(seconds(3)));
    // At half speed the media lasts twice as long: (30 - 2 - 3) / 0.5 = 50 s.
    readVideo.insert(PK::Speed, 0.5);
    readVideo.insert(PK::ClipDuration, QVariant::fromValue(seconds(99)));
    check(newClip(Enums::VideoClip, mediaItem(Enums::VideoClip, seconds(30)), seconds(1), Time(), readVideo),
          {seconds(50)}, "a video read (its stored length ignored)");
}

// A pass reads an edge's uuids through the view without copying them, and may keep that view until
// it sets the edge itself. Each step below changes the clip around its edges (values held by the clip
// alone, set the way a batch sets them); the view taken before the first step must read the edges as
// set, and a fresh view too.
TEST(DocClip, AnEdgeReadThroughAViewStaysAsTheValuesAroundItChange)
{
    namespace PK = PropertyKeys;
    // exchangeProperty addresses a property by its slot number and not by its key, so both slots
    // are looked up once here.
    const int leftSlot = ClipPropertyStore::slotOf(PK::LeftTransition);
    const int rightSlot = ClipPropertyStore::slotOf(PK::RightTransition);
    const auto edge = [](double size, const char *neighbour, const char *transition) {
        return QVariant::fromValue(
            TransitionInfo{seconds(size), QString::fromLatin1(neighbour), QString::fromLatin1(transition)});
    };
    const DocClipPtr clip = newClip(Enums::PhotoClip, mediaItem(Enums::PhotoClip), seconds(7), seconds(3));
    // The edges go in as temporaries, so no variable of this test shares their data with the clip.
    // ASSERT stops the test if a slot is refused, since the steps below depend on both edges being
    // there.
    ASSERT_TRUE(clip->exchangeProperty(leftSlot, edge(1, "{p}", "{t1}"), nullptr));
    ASSERT_TRUE(clip->exchangeProperty(rightSlot, edge(0.5, "{n}", "{t2}"), nullptr));

    // The steps run in order on the same clip, and the last one needs special treatment in the
    // loop below. A new step belongs before it.
    struct Step
    {
        const char *name;
        std::function<void()> change;
    };
    // What these keys hold does not matter, so each is simply set to 1. There are enough of them
    // to make the storage grow while the kept view still points into it.
    const QLatin1String later[] = {PK::Opacity,    PK::PiP,       PK::Sticker, PK::PiPGeometry, PK::Volume,
                                   PK::Loop,       PK::Voiceover, PK::Html,    PK::TextPreset,  PK::TextSize,
                                   PK::FontFamily, PK::Subtitle,  PK::Area,    PK::CustomTitle, PK::TextColor};
    const Step steps[] = {
        {"a value after the edges added, then a dozen more (the values' array grows)",
         [&] {
             for (const QLatin1String key : later)
                 clip->setProperty(key, 1);
         }},
        // A photo holds no trims: a value that comes before the edges moves them along the array.
        {"a value before the edges added", [&] { clip->setProperty(PK::LeftTrimSize, QVariant::fromValue(Time())); }},
        {"a reader's copies of the edges changed",
         [&] {
             DocClip::PropertyHash copies = clip->properties();
             // The non-const data() detaches the variant, so the write lands in the copy alone. If
             // the copy still shared its value with the clip, both views would read {x}. The cast
             // does not check the type and relies on the entry holding a TransitionInfo.
             static_cast<TransitionInfo *>(copies[PK::LeftTransition].data())->libUuid = QStringLiteral("{x}");
             copies[PK::RightTransition].setValue(
                 TransitionInfo{seconds(9), QStringLiteral("{y}"), QStringLiteral("{z}")});
         }},
        {"the right edge replaced and put back as an undo does",
         [&] {
             QVariant old;
             // The exchange hands the previous edge back through old, and the second call puts
             // that same value in again. Afterwards a fresh view must read {t2} and {n} once more,
             // with no trace of {t9}.
             ASSERT_TRUE(clip->exchangeProperty(rightSlot, edge(2, "{o}", "{t9}"), &old));
             ASSERT_TRUE(clip->exchangeProperty(rightSlot, old, nullptr));
         }},
    };
    // Both pointers are asserted before they are followed. The ASSERT leaves only this lambda, so
    // the caller goes on with its next check.
    const auto expectEdges = [](const DocClip::PassView &view, const char *name) {
        ASSERT_NE(view.left.transition, nullptr) << name;
        ASSERT_NE(view.right.transition, nullptr) << name;
        EXPECT_EQ(view.left.size, seconds(1)) << name;
        EXPECT_EQ(*view.left.transition, QStringLiteral("{t1}")) << name;
        EXPECT_EQ(*view.left.neighbour, QStringLiteral("{p}")) << name;
        EXPECT_EQ(view.right.size, seconds(0.5)) << name;
        EXPECT_EQ(*view.right.transition, QStringLiteral("{t2}")) << name;
        EXPECT_EQ(*view.right.neighbour, QStringLiteral("{n}")) << name;
    };
    // Taken once, before any step, and not refreshed. It shows that pointers into the edges
    // outlast changes to other properties; a view taken anew in each round could not show that.
    const DocClip::PassView kept = clip->passViewOnEditingThread();
    for (const Step &step : steps) {
        step.change();
        // The last step sets the right edge: only the left of the kept view is still to be read.
        if (&step != &steps[std::size(steps) - 1]) {
            expectEdges(kept, step.name);
        } else {
            // Replacing the right edge must not disturb the left one, so the old view is still
            // read on that side.
            EXPECT_EQ(*kept.left.transition, QStringLiteral("{t1}")) << step.name;
            EXPECT_EQ(*kept.left.neighbour, QStringLiteral("{p}")) << step.name;
        }
        // Fresh views are taken after the step and both have to read the edges as they were set,
        // including the right edge after its exchange and return.
        expectEdges(clip->passViewOnEditingThread(), step.name);
        expectEdges(clip->passView(), step.name);
        EXPECT_EQ(clip->property(PK::RightTransition).value<TransitionInfo>(),
                  (TransitionInfo{seconds(0.5), QStringLiteral("{n}"), QStringLiteral("{t2}")}))
            << step.name;
    }
}

// An offset on the timeline is multiplied by the speed to get media time. Forwards, the clip's
// start shows the left trim, 4 s, and one second later 4 + 1 * 2 = 6 s. mediaStartPos is where the
// untrimmed media would begin on the timeline, and mediaEndPos lies 30 / 2 = 15 s after it.
TEST(DocClip, MediaPositionsForwardAndReversed)
{
    const DocClipPtr clip = video(seconds(30), seconds(100));
    clip->setProperty(PropertyKeys::LeftTrimSize, QVariant::fromValue(seconds(4)));
    clip->setProperty(PropertyKeys::RightTrimSize, QVariant::fromValue(seconds(6)));
    clip->setProperty(PropertyKeys::Speed, 2.0);

    EXPECT_EQ(clip->mediaStartPos(), seconds(98)); // 100 - 4 / 2
    EXPECT_EQ(clip->mediaEndPos(), seconds(113));  // 100 - (4 - 30) / 2
    EXPECT_EQ(clip->mediaTimeAt(seconds(100)), seconds(4));
    EXPECT_EQ(clip->mediaTimeAt(seconds(101)), seconds(6));
    EXPECT_EQ(clip->mediaTimeAt(seconds(110)), seconds(24)); // the clip's end shows media 24 s

    // Setting Reverse leaves the stored trims untouched; only their roles in the calculation
    // change. Over the 10 s of the clip the media time falls from 24 s to 24 - 10 * 2 = 4 s, the
    // same range as forwards.
    clip->setProperty(PropertyKeys::Reverse, true);
    // Reversed, the leading trim is the right one and time runs down from the end of the media.
    EXPECT_EQ(clip->mediaTimeAt(seconds(100)), seconds(24)); // 30 - 6
    EXPECT_EQ(clip->mediaTimeAt(seconds(101)), seconds(22));
    EXPECT_EQ(clip->mediaTimeAt(seconds(110)), seconds(4));
    EXPECT_EQ(clip->mediaStartPos(), seconds(97)); // 100 - 6 / 2
    EXPECT_EQ(clip->mediaEndPos(), seconds(112));  // 100 - (6 - 30) / 2

    // Truncation toward zero of the scaled offset.
    clip->setProperty(PropertyKeys::Reverse, false);
    clip->setProperty(PropertyKeys::Speed, 1.5);
    // Three ticks at speed 1.5 are 4.5 ticks of media, and the half is dropped. Rounding to
    // nearest could give 5 and shift the result by a tick.
    EXPECT_EQ(clip->mediaTimeAt(seconds(100) + Time(3)), seconds(4) + Time(4));
}

// The accessor returns 1 / value, so a stored 2 gives 0.5. Text that holds a number is converted,
// so "4" gives 0.25. Text that is no number, a zero and a clip without the property fall back to
// 1, which also avoids a division by zero.
TEST(DocClip, TextAnimationSpeedIsTheInverse)
{
    const DocClipPtr clip = newClip(Enums::TextClip, mediaItem(Enums::TextClip), Time(), seconds(4));
    EXPECT_FLOAT_EQ(clip->textAnimationSpeed(), 1.0f);
    clip->setProperty(PropertyKeys::TextAnimationSpeed, 2.0);
    EXPECT_FLOAT_EQ(clip->textAnimationSpeed(), 0.5f);
    clip->setProperty(PropertyKeys::TextAnimationSpeed, QStringLiteral("4"));
    EXPECT_FLOAT_EQ(clip->textAnimationSpeed(), 0.25f);
    clip->setProperty(PropertyKeys::TextAnimationSpeed, QStringLiteral("fast"));
    EXPECT_FLOAT_EQ(clip->textAnimationSpeed(), 1.0f);
    clip->setProperty(PropertyKeys::TextAnimationSpeed, 0.0); // a broken project must not stall the title
    EXPECT_FLOAT_EQ(clip->textAnimationSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(video()->textAnimationSpeed(), 1.0f);
}

// Run-time values live apart from the clip's properties, so hasProperty must not find them.
// Setting an invalid variant makes the value read as absent again.
TEST(DocClip, TempPropertiesAreSeparateFromStoredOnes)
{
    const DocClipPtr clip = video();
    clip->setTempProperty(QStringLiteral("thumb"), 5);
    EXPECT_EQ(clip->tempProperty(QStringLiteral("thumb")).toInt(), 5);
    EXPECT_FALSE(clip->hasProperty(QStringLiteral("thumb")));
    clip->setTempProperty(QStringLiteral("thumb"), QVariant());
    EXPECT_FALSE(clip->tempProperty(QStringLiteral("thumb")).isValid());
}

// The brush comes from the library item when the clip is made. The colour differs from the red
// used in the table of defaults, so a fixed default would not pass.
TEST(DocClip, ColorClipTakesTheItemBrush)
{
    MediaLibraryItem item = mediaItem(Enums::ColorClip);
    item.brush = QBrush(QColor(10, 20, 30));
    const DocClipPtr clip = newClip(Enums::ColorClip, item, Time(), seconds(5));
    EXPECT_EQ(clip->property(PropertyKeys::Brush).value<QBrush>(), QBrush(QColor(10, 20, 30)));
}

// Holds a temporary directory and the helpers that fill it. The tests need an ffmpeg program on
// the search path, with the WebP encoders they name.
class DocClipAnimatedImage : public ::testing::Test
{
protected:
    // Writes a picture of `frames` frames with the ffmpeg program.
    QString makeImage(const QString &name, int frames, const QString &codec = QString())
    {
        const QString path = m_dir.filePath(name);
        // The source is a generated 32 x 32 test pattern, so no sample files are needed. The -y
        // option lets ffmpeg overwrite a file without waiting for an answer on its input.
        QStringList args{QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-y"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("testsrc=s=32x32:r=10"),
                         QStringLiteral("-frames:v"),
                         QString::number(frames)};
        // With a codec the output format is stated as well, so the result does not depend on the
        // file name. Without one, ffmpeg picks both from the extension, which is enough for GIF.
        if (!codec.isEmpty())
            args << QStringLiteral("-c:v") << codec << QStringLiteral("-f") << QStringLiteral("webp");
        args << path;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        // ASSERT cannot be used in a function that returns a value, so a failure here is recorded
        // and the path is returned all the same. The animation check that follows may then fail as
        // well.
        EXPECT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
        return path;
    }

    // Builds a photo clip whose library item carries the given flag and returns the clip's own
    // verdict. The path need not exist, which the cases without a file rely on.
    bool animated(const QString &path, bool flagged)
    {
        MediaLibraryItem item = mediaItem(Enums::PhotoClip);
        item.file = QFileInfo(path);
        item.properties.insert(PropertyKeys::ImageAnimationSupport, flagged);
        return newClip(Enums::PhotoClip, item, Time(), seconds(3))->imageAnimationSupport();
    }

    // Created anew for each test of the fixture and removed with its content when the test object
    // is destroyed.
    QTemporaryDir m_dir;
};

// The flag and the file content have to agree for WebP and GIF: the item must claim animation and
// the file must hold more than one frame. Both formats are tried with one and with two frames,
// because a check of the format alone would pass the still ones too.
TEST_F(DocClipAnimatedImage, OnlyPicturesWithSeveralFramesAnimate)
{
    ASSERT_TRUE(m_dir.isValid());
    EXPECT_TRUE(animated(makeImage(QStringLiteral("two.webp"), 2, QStringLiteral("libwebp_anim")), true));
    // The upper-case extension is deliberate. If it were not recognised, the file would be treated
    // like the other formats, keep the item's flag, and wrongly count as animated.
    EXPECT_FALSE(animated(makeImage(QStringLiteral("one.WEBP"), 1, QStringLiteral("libwebp")), true));
    // This file is used again below with the flag off, so it has to be created before that check.
    EXPECT_TRUE(animated(makeImage(QStringLiteral("two.gif"), 2), true));
    EXPECT_FALSE(animated(makeImage(QStringLiteral("one.GIF"), 1), true));
    // The flag of the library item is needed; the file is not read without it.
    EXPECT_FALSE(animated(m_dir.filePath(QStringLiteral("two.gif")), false));
    // A missing file cannot be shown animated.
    EXPECT_FALSE(animated(m_dir.filePath(QStringLiteral("missing.webp")), true));
    // Other formats keep the item's flag as it is.
    EXPECT_TRUE(animated(m_dir.filePath(QStringLiteral("movie.png")), true));
}

// property() can be called with a Latin-1 key constant or with a QString, and both must give the
// same answer. Callers can then switch between the two forms without a change in meaning.
TEST(DocClip, AKeyConstantReadsAsItsText)
{
    namespace PK = PropertyKeys;
    // The list mixes stored keys, keys worked out on reading such as PosDurationPair, keys these
    // clips may not hold, and one name that is no known key, so that each kind of lookup is
    // compared.
    const QLatin1String keys[] = {PK::ClipPos,
                                  PK::ClipDuration,
                                  PK::PosDurationPair,
                                  PK::Speed,
                                  PK::LeftTrimSize,
                                  PK::RightTrimSize,
                                  PK::LeftRightTrimSize,
                                  PK::PosTrimTriple,
                                  PK::Reverse,
                                  PK::Volume,
                                  PK::RotateFlip,
                                  PK::CropRect,
                                  PK::TextEffects,
                                  PK::Html,
                                  PK::Voiceover,
                                  PK::SplitHelper,
                                  QLatin1String("NoSuchKey")};
    const DocClipPtr trimmed = video(seconds(30), seconds(2));
    trimmed->setProperty(PK::LeftTrimSize, QVariant::fromValue(seconds(1)));
    trimmed->setProperty(PK::Reverse, true);
    trimmed->setProperty(PK::Volume, 40);
    // The unknown key is set on the video alone. The comparison thus covers it once with a value
    // and once, on the photo, without one.
    trimmed->setProperty(QStringLiteral("NoSuchKey"), 7);
    const DocClipPtr photo = newClip(Enums::PhotoClip, mediaItem(Enums::PhotoClip), seconds(4), seconds(3));
    // A trimmed clip and one with a stored length are both needed, because keys such as
    // ClipDuration and Speed are answered differently for the two: computed or stored for the
    // video, stored or absent for the photo.
    for (const DocClipPtr &clip : {trimmed, photo}) {
        for (const QLatin1String key : keys)
            EXPECT_EQ(clip->property(key), clip->property(QString(key))) << key.data();
    }
}
