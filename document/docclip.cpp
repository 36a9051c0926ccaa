#include "document/docclip.h"

#include "document/annotatedlocker.h"
#include "document/clipproperties.h"
#include "document/idocumenthost.h"
#include "document/transitioninfo.h"
#include "foundation/mediafilecheck.h"
#include "foundation/picturebudget.h"
#include "foundation/propertykeys.h"
#include "foundation/timepair.h"
#include "foundation/timetriple.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"

#include <QBrush>
#include <QColor>
#include <QImageReader>
#include <QRandomGenerator>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr auto Read = AnnotatedLocker::Access::Read;
constexpr auto Write = AnnotatedLocker::Access::Write;

// The default text preset of a new title ("No preset").
const char *const DefaultTextPreset = "{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}";

QVariantHash libraryItemProperties(Enums::ClipType type, const QString &libUuid)
{
    const IDocumentHost *app = IDocumentHost::instance();
    if (!app)
        return QVariantHash();
    return app->modelData(type, libUuid, MediaLibraryModel::PropertiesRole).toHash();
}

// The keys a clip reads of its library item's values, whose table is a plain hash of strings: each
// key's text made once for the program, not once for every clip made ("apply to all" makes one for
// each edge of a long project).
struct ItemKeys
{
    const QString duration{PropertyKeys::Duration};
    const QString imageSize{PropertyKeys::ImageSize};
    const QString rotation{PropertyKeys::Rotation};
    const QString imageAnimationSupport{PropertyKeys::ImageAnimationSupport};
    const QString hasAudioSubtrack{PropertyKeys::HasAudioSubtrack};
};

const ItemKeys &itemKeys()
{
    static const ItemKeys keys;
    return keys;
}

// Effects, transitions and titles start from their library item's values (or preset's).
bool startsFromItemValues(Enums::ClipType type)
{
    return type == Enums::EffectClip || type == Enums::TransitionClip || type == Enums::TextClip;
}

// A fresh random uuid as QUuid::createUuid().toString() gives it: braced, lower-case hexadecimal in
// the 8-4-4-4-12 groups, version 4, the DCE variant. Written straight into the string, and drawn from a
// generator of the thread's own that the system's source seeds once: that source takes a processor
// instruction of hundreds of cycles for every four bytes, and a batch makes thousands of clips.
QString newClipUuid()
{
    thread_local QRandomGenerator64 generator = QRandomGenerator64::securelySeeded();
    quint64 words[2];
    generator.fillRange(words);
    uchar bytes[16];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = uchar(words[0] >> (8 * i));
        bytes[8 + i] = uchar(words[1] >> (8 * i));
    }
    bytes[6] = uchar((bytes[6] & 0x0f) | 0x40); // version 4: random
    bytes[8] = uchar((bytes[8] & 0x3f) | 0x80); // the DCE variant
    static const char digits[] = "0123456789abcdef";
    QString text(38, Qt::Uninitialized);
    QChar *out = text.data();
    *out++ = QLatin1Char('{');
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = QLatin1Char('-');
        *out++ = QLatin1Char(digits[bytes[i] >> 4]);
        *out++ = QLatin1Char(digits[bytes[i] & 0x0f]);
    }
    *out = QLatin1Char('}');
    return text;
}

// Only video scenes can play their source backwards: they alone answer "Reverse", so that the panel
// offers the check and the engine honours the flag for them alone.
bool canPlayBackwards(Enums::ClipType type)
{
    return type == Enums::VideoClip;
}

// The slots of the keys the clip keeps apart from the store or mirrors beside its position, found
// once: setting a value then tells them by number instead of comparing the key's text with each.
struct KeySlots
{
    const int clipPos = ClipPropertyStore::slotOf(PropertyKeys::ClipPos);
    const int clipDuration = ClipPropertyStore::slotOf(PropertyKeys::ClipDuration);
    const int leftTrim = ClipPropertyStore::slotOf(PropertyKeys::LeftTrimSize);
    const int rightTrim = ClipPropertyStore::slotOf(PropertyKeys::RightTrimSize);
    const int speed = ClipPropertyStore::slotOf(PropertyKeys::Speed);
    const int reverse = ClipPropertyStore::slotOf(PropertyKeys::Reverse);
    const int brush = ClipPropertyStore::slotOf(PropertyKeys::Brush);
    const int leftTransition = ClipPropertyStore::slotOf(PropertyKeys::LeftTransition);
    const int rightTransition = ClipPropertyStore::slotOf(PropertyKeys::RightTransition);
    const int attachments[4] = {
        ClipPropertyStore::slotOf(PropertyKeys::VideoEffects), ClipPropertyStore::slotOf(PropertyKeys::MotionEffects),
        ClipPropertyStore::slotOf(PropertyKeys::TextEffects), ClipPropertyStore::slotOf(PropertyKeys::LinkedClips)};

    bool isAttachment(int slot) const
    {
        return std::find(std::begin(attachments), std::end(attachments), slot) != std::end(attachments);
    }
};

const KeySlots &keySlots()
{
    static const KeySlots known;
    return known;
}

// What QVariant's comparison answers, without its look-up of the comparator under the type registry's
// lock for the edges' values, whose registered comparator is TransitionInfo's own.
bool sameValue(const QVariant &held, const QVariant &value)
{
    static const int transitionType = qMetaTypeId<TransitionInfo>();
    if (held.userType() == transitionType && value.userType() == transitionType)
        return *static_cast<const TransitionInfo *>(held.constData()) ==
               *static_cast<const TransitionInfo *>(value.constData());
    return held == value;
}

// An edge's mirror points into its value's block: a value small enough to live inside the variant
// would move with the store's entries instead.
static_assert(sizeof(TransitionInfo) > sizeof(QVariant::Private::Data), "an edge's value lives in a block of its own");

} // namespace

DocClip::Source DocClip::sourceOf(Enums::ClipType type, const MediaLibraryItem &item, ItemValues itemValues)
{
    const ItemKeys &keys = itemKeys();
    Source source;
    source.libUuid = item.uuid;
    source.filePath = item.aliasFilePath.isEmpty() ? item.file.absoluteFilePath() : item.aliasFilePath;
    source.mediaDuration = item.properties.value(keys.duration).value<Time>();
    source.imageSize = item.properties.value(keys.imageSize).toSize();
    source.rotation = item.properties.value(keys.rotation).toInt();
    source.fileMissing = item.fileMissing;
    source.imageAnimationSupport =
        item.properties.value(keys.imageAnimationSupport).toBool() && checkAnimatedImage(source.filePath);
    source.hasAudioSubtrack = item.properties.value(keys.hasAudioSubtrack).toBool();
    if (type == Enums::ColorClip)
        source.brush = QVariant::fromValue(item.brush);
    if (itemValues == ItemValues::Read && startsFromItemValues(type)) {
        source.itemValues = libraryItemProperties(type, item.uuid);
        source.itemValuesRead = true;
    }
    return source;
}

DocClip::DocClip(Enums::ClipType type, const QString &trackUuid, const MediaLibraryItem &item, Time position,
                 Time duration, const QString &uuid, PropertyHash properties)
    : DocClip(type, trackUuid, item, position, duration, uuid, ClipPropertyStore(properties))
{
}

DocClip::DocClip(Enums::ClipType type, const QString &trackUuid, const MediaLibraryItem &item, Time position,
                 Time duration, const QString &uuid, ClipPropertyStore properties)
    : DocClip(type, trackUuid, sourceOf(type, item, ItemValues::WhenMissing), position, duration, uuid,
              std::move(properties), PropertyList())
{
}

DocClip::DocClip(Enums::ClipType type, const QString &trackUuid, const Source &source, Time position, Time duration,
                 PropertyList given)
    : DocClip(type, trackUuid, source, position, duration, QString(), ClipPropertyStore(), std::move(given))
{
}

DocClip::DocClip(Enums::ClipType type, const QString &trackUuid, const Source &source, Time position, Time duration,
                 const QString &uuid, ClipPropertyStore properties, PropertyList given)
    : m_type(type)
    , m_uuid(uuid.isEmpty() ? newClipUuid() : uuid)
    , m_mediaDuration(source.mediaDuration)
    , m_libUuid(source.libUuid)
    , m_trackUuid(trackUuid)
    , m_filePath(source.filePath)
    , m_imageSize(source.imageSize)
    , m_rotation(source.rotation)
    , m_fileMissing(source.fileMissing)
    , m_imageAnimationSupport(source.imageAnimationSupport)
    , m_hasAudioSubtrack(source.hasAudioSubtrack)
{
    // Only a length given to a clip whose length comes from its trims is more than a stored value:
    // then every given value is set the general way, once the clip stands.
    const bool fromTrims = durationFromTrims();
    const bool plain =
        !fromTrims || std::none_of(given.cbegin(), given.cend(), [](const QPair<QString, QVariant> &each) {
            return each.first == PropertyKeys::ClipDuration;
        });
    {
        AnnotatedLocker locker(m_lock, Write);
        if (properties.isEmpty())
            startLocked(position, duration, source);
        else
            adoptLocked(position, std::move(properties), source);
        if (fromTrims)
            m_properties.remove(PropertyKeys::ClipDuration);
        mirrorAllLocked();
        if (plain) {
            for (auto &each : given)
                storeGivenLocked(each.first, each.second);
        }
    }
    if (!plain) {
        for (const auto &each : given)
            setProperty(each.first, each.second);
    }
}

void DocClip::startLocked(Time position, Time duration, const Source &source)
{
    const KeySlots &first = keySlots();
    // Room for the place and length (or trims and speed), and for an effect's or transition's own
    // values and path, at once rather than growing for each. Each value is made in its slot (the store
    // is empty): a copy of a time would look its type up again.
    m_properties.reserve(4);
    m_clipPos = position;
    m_properties.appendSlot(first.clipPos, QVariant::fromValue(position));
    if (durationFromTrims()) {
        m_properties.appendSlot(first.leftTrim, QVariant::fromValue(Time()));
        m_properties.appendSlot(first.rightTrim, QVariant::fromValue(Time()));
        m_properties.appendSlot(first.speed, 1.0);
    } else {
        const Time length = m_mediaDuration.isZero() ? duration : m_mediaDuration;
        m_properties.appendSlot(first.clipDuration, QVariant::fromValue(length));
    }
    if (m_type == Enums::ColorClip)
        m_properties.appendSlot(first.brush, source.brush);
    addDefaults(source);
}

void DocClip::adoptLocked(Time position, ClipPropertyStore properties, const Source &source)
{
    // The given values win over the defaults. Properties handed over whole (a read) take the
    // defaults in place, sharing the defaults' values, without being copied first.
    m_properties = std::move(properties);
    addDefaults(source);
    m_reverse = canPlayBackwards(m_type) && m_properties.value(PropertyKeys::Reverse).toBool();
    if (const QVariant *pos = m_properties.find(PropertyKeys::ClipPos)) {
        m_clipPos = pos->value<Time>();
    } else {
        m_clipPos = position;
        m_properties.insert(PropertyKeys::ClipPos, QVariant::fromValue(position));
    }
    if (durationFromTrims()) {
        m_leftTrim = m_properties.value(PropertyKeys::LeftTrimSize).value<Time>();
        m_rightTrim = m_properties.value(PropertyKeys::RightTrimSize).value<Time>();
        m_speed = m_properties.value(PropertyKeys::Speed).toDouble();
    }
}

DocClip::~DocClip() = default;

void DocClip::storeGivenLocked(const QString &key, QVariant &value)
{
    // The values kept apart from the store take the general way; any other known value is moved into
    // its slot (a copy would count a reference in the value's own block, long out of the caches in a
    // batch of thousands).
    const KeySlots &known = keySlots();
    const int slot = ClipPropertyStore::slotOf(key);
    if (slot < 0 || slot == known.clipPos || slot == known.leftTrim || slot == known.rightTrim || slot == known.speed ||
        slot == known.reverse) {
        storeLocked(slot, key, value);
        return;
    }
    if (QVariant *held = m_properties.atSlot(slot))
        *held = std::move(value);
    else
        m_properties.appendSlot(slot, std::move(value));
    mirrorLocked(slot);
}

// An image reader flags every WebP and GIF file as animatable; only a file with more than one frame
// really animates, and a single-frame one must be framed and cropped like any photo.
bool DocClip::checkAnimatedImage(const QString &filePath)
{
    if (!filePath.endsWith(QLatin1String(".webp"), Qt::CaseInsensitive) &&
        !filePath.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        return true;
    if (!MediaFileCheck::isRegularFile(filePath))
        return false;
    // Counting the frames may decode them (an animated WebP's whole canvas): only within the budget.
    QImageReader reader(filePath);
    return decodablePictureSize(reader).isValid() && reader.imageCount() > 1;
}

namespace {

// The defaults that depend on the clip's kind alone, made once per kind and shared by every clip.
ClipPropertyStore kindDefaults(Enums::ClipType type)
{
    ClipPropertyStore defaults;
    const bool video = type == Enums::VideoClip;
    const bool audio = type == Enums::AudioClip;
    const bool photo = type == Enums::PhotoClip;
    if (video) {
        defaults.insert(PropertyKeys::DetachedAudio, false);
        defaults.insert(PropertyKeys::SmartAudioFade, false);
        defaults.insert(PropertyKeys::Reverse, false);
    }
    if (video || audio) {
        defaults.insert(PropertyKeys::FadeIn, QVariant::fromValue(Time()));
        defaults.insert(PropertyKeys::FadeOut, QVariant::fromValue(Time()));
        defaults.insert(PropertyKeys::Volume, 100);
    }
    if (video || photo) {
        defaults.insert(PropertyKeys::Contrast, 0);
        defaults.insert(PropertyKeys::Brightness, 0);
        defaults.insert(PropertyKeys::Hue, 0);
        defaults.insert(PropertyKeys::Saturation, 0);
        defaults.insert(PropertyKeys::RotateFlip, QVariant::fromValue(ClipProperties::RotateFlipStruct()));
        defaults.insert(PropertyKeys::CropRect, QRectF(0, 0, 0, 0));
        defaults.insert(PropertyKeys::FrameScaleStrategy, QVariant::fromValue(Enums::Fit));
        defaults.insert(PropertyKeys::BlurBackground, true);
        defaults.insert(PropertyKeys::MotionEffects, QStringList());
        defaults.insert(PropertyKeys::VideoEffects, QStringList());
        defaults.insert(PropertyKeys::TextEffects, QStringList());
        defaults.insert(PropertyKeys::LinkedClips, QStringList());
        defaults.insert(PropertyKeys::FreeRotate, 0);
    }
    if (photo)
        defaults.insert(PropertyKeys::Autolevels, false);
    if (type == Enums::ColorClip) {
        defaults.insert(PropertyKeys::VideoEffects, QStringList());
        defaults.insert(PropertyKeys::TextEffects, QStringList());
    }
    if (audio)
        defaults.insert(PropertyKeys::Loop, false);
    if (type == Enums::TextClip) {
        defaults.insert(PropertyKeys::Html, QString());
        defaults.insert(PropertyKeys::TextPreset, QString::fromLatin1(DefaultTextPreset));
        defaults.insert(PropertyKeys::TextAnimationSpeed, 1.0);
    }
    return defaults;
}

const ClipPropertyStore &sharedKindDefaults(Enums::ClipType type)
{
    // Made on first use from whichever thread makes a clip first; read-only afterwards.
    static const QHash<int, ClipPropertyStore> byKind = [] {
        QHash<int, ClipPropertyStore> table;
        for (const Enums::ClipType type :
             {Enums::VideoClip, Enums::AudioClip, Enums::PhotoClip, Enums::ColorClip, Enums::TextClip})
            table.insert(int(type), kindDefaults(type));
        return table;
    }();
    static const ClipPropertyStore none;
    const auto found = byKind.constFind(int(type));
    return found != byKind.cend() ? *found : none;
}

} // namespace

void DocClip::addDefaults(const Source &source)
{
    m_properties.addMissing(sharedKindDefaults(m_type));
    // Effects, transitions and titles start from their library item's or preset's values.
    const auto itemValues = [this, &source] {
        return source.itemValuesRead ? source.itemValues : libraryItemProperties(m_type, m_libUuid);
    };
    static const int effectValues = ClipPropertyStore::slotOf(PropertyKeys::EffectProperties);
    if ((m_type == Enums::EffectClip || m_type == Enums::TransitionClip) && !m_properties.containsSlot(effectValues))
        m_properties.appendSlot(effectValues, itemValues());
    if (m_type == Enums::TextClip) {
        const QVariantHash preset = itemValues();
        const auto addMissing = [this](const QString &key, const QVariant &value) {
            if (!m_properties.contains(key))
                m_properties.insert(key, value);
        };
        addMissing(PropertyKeys::TextColor, preset.value(PropertyKeys::TextColor, QColor()));
        addMissing(PropertyKeys::BackColor, preset.value(PropertyKeys::BackColor, QColor()));
        addMissing(PropertyKeys::TextSize, preset.value(PropertyKeys::TextSize, 1.0));
        addMissing(PropertyKeys::TextPosition,
                   preset.value(PropertyKeys::TextPosition, QVariant::fromValue(ClipProperties::Position_Center)));
    }
}

bool DocClip::isVisual() const
{
    return m_type == Enums::VideoClip || m_type == Enums::PhotoClip || m_type == Enums::ColorClip;
}

bool DocClip::isVideoAudioOrEffect() const
{
    return m_type == Enums::VideoClip || m_type == Enums::AudioClip || m_type == Enums::EffectClip;
}

bool DocClip::durationFromTrims() const
{
    return m_type == Enums::VideoClip || (m_type == Enums::AudioClip && m_libUuid != MediaItemsUuids::SilenceItem);
}

Time DocClip::lengthOfValuesLocked() const
{
    if (durationFromTrims())
        return (m_mediaDuration - m_leftTrim - m_rightTrim) / m_speed;
    // Read in place: a copy of the value would cost a look-up of its type.
    static const int slot = ClipPropertyStore::slotOf(PropertyKeys::ClipDuration);
    const QVariant *held = m_properties.atSlot(slot);
    return held ? held->value<Time>() : Time();
}

Time DocClip::clipPos() const
{
    AnnotatedLocker locker(m_lock, Read);
    return m_clipPos;
}

Time DocClip::leftTrimSize() const
{
    AnnotatedLocker locker(m_lock, Read);
    return m_leftTrim;
}

Time DocClip::rightTrimSize() const
{
    AnnotatedLocker locker(m_lock, Read);
    return m_rightTrim;
}

bool DocClip::isReversed() const
{
    AnnotatedLocker locker(m_lock, Read);
    return m_reverse;
}

Time DocClip::clipDuration() const
{
    AnnotatedLocker locker(m_lock, Read);
    return lengthLocked();
}

Time DocClip::clipEnd() const
{
    AnnotatedLocker locker(m_lock, Read);
    return m_clipPos + lengthLocked();
}

Time DocClip::startAfterLeftTransition() const
{
    const Time start = clipPos();
    const auto transition = property(PropertyKeys::LeftTransition).value<TransitionInfo>();
    return transition.isPresent() ? start + transition.dur : start;
}

Time DocClip::endBeforeRightTransition() const
{
    const Time end = clipEnd();
    const auto transition = property(PropertyKeys::RightTransition).value<TransitionInfo>();
    return transition.isPresent() ? end - transition.dur : end;
}

Time DocClip::durationBetweenTransitions() const
{
    return endBeforeRightTransition() - startAfterLeftTransition();
}

Time DocClip::mediaStartPos() const
{
    AnnotatedLocker locker(m_lock, Read);
    return m_clipPos - leadingTrimLocked() / m_speed;
}

Time DocClip::mediaEndPos() const
{
    AnnotatedLocker locker(m_lock, Read);
    return m_clipPos - (leadingTrimLocked() - m_mediaDuration) / m_speed;
}

Time DocClip::mediaTimeAt(Time position) const
{
    AnnotatedLocker locker(m_lock, Read);
    const qint64 offset = static_cast<qint64>(static_cast<double>(position.ticks() - m_clipPos.ticks()) * m_speed);
    const qint64 sum = leadingTrimLocked().ticks() + offset;
    return Time(m_reverse ? m_mediaDuration.ticks() - sum : sum);
}

float DocClip::textAnimationSpeed() const
{
    AnnotatedLocker locker(m_lock, Read);
    const QVariant value = m_properties.value(PropertyKeys::TextAnimationSpeed);
    bool ok = false;
    const double speed = value.toDouble(&ok);
    // A zero or broken speed read from a project would make the animation infinitely long.
    if (!value.isValid() || !ok || speed == 0.0 || !std::isfinite(speed))
        return 1.0f;
    return static_cast<float>(1.0 / speed);
}

QVariant DocClip::propertyLocked(const QString &key) const
{
    if (key == PropertyKeys::Reverse)
        return canPlayBackwards(m_type) ? QVariant(m_reverse) : QVariant();
    if (key == PropertyKeys::ClipPos)
        return QVariant::fromValue(m_clipPos);
    if (key == PropertyKeys::ClipDuration)
        return QVariant::fromValue(lengthLocked());
    if (key == PropertyKeys::PosDurationPair)
        return QVariant::fromValue(TimePair{m_clipPos, lengthLocked()});
    if (durationFromTrims()) {
        if (key == PropertyKeys::LeftTrimSize)
            return QVariant::fromValue(m_leftTrim);
        if (key == PropertyKeys::RightTrimSize)
            return QVariant::fromValue(m_rightTrim);
        if (key == PropertyKeys::Speed)
            return m_speed;
        if (key == PropertyKeys::LeftRightTrimSize)
            return QVariant::fromValue(TimePair{m_leftTrim, m_rightTrim});
        if (key == PropertyKeys::PosTrimTriple)
            return QVariant::fromValue(TimeTriple{m_clipPos, m_leftTrim, m_rightTrim});
    }
    return m_properties.value(key);
}

QVariant DocClip::property(const QString &key) const
{
    AnnotatedLocker locker(m_lock, Read);
    return propertyLocked(key);
}

QVariant DocClip::property(QLatin1String key) const
{
    // The keys read from the mirrors or built from several values take the general path.
    static const int mirrored[] = {
        ClipPropertyStore::slotOf(PropertyKeys::Reverse),       ClipPropertyStore::slotOf(PropertyKeys::ClipPos),
        ClipPropertyStore::slotOf(PropertyKeys::ClipDuration),  ClipPropertyStore::slotOf(PropertyKeys::LeftTrimSize),
        ClipPropertyStore::slotOf(PropertyKeys::RightTrimSize), ClipPropertyStore::slotOf(PropertyKeys::Speed)};
    const int slot = ClipPropertyStore::slotOf(key);
    if (slot < 0 || std::find(std::begin(mirrored), std::end(mirrored), slot) != std::end(mirrored))
        return property(QString(key));
    AnnotatedLocker locker(m_lock, Read);
    return m_properties.valueOfSlot(slot);
}

DocClip::PropertyHash DocClip::properties() const
{
    AnnotatedLocker locker(m_lock, Read);
    return m_properties.toHash();
}

bool DocClip::hasProperty(const QString &key) const
{
    AnnotatedLocker locker(m_lock, Read);
    return m_properties.contains(key);
}

void DocClip::setProperty(const QString &key, const QVariant &value)
{
    const int slot = ClipPropertyStore::slotOf(key);
    AnnotatedLocker locker(m_lock, Write);
    if (slot == keySlots().clipDuration && durationFromTrims()) {
        // A trim-derived clip keeps no length of its own: the requested length becomes a right trim.
        const Time requested = value.value<Time>();
        Time rightTrim = (m_mediaDuration - m_leftTrim) - requested * m_speed;
        if (!rightTrim.isValid() || rightTrim < Time())
            rightTrim = Time();
        m_rightTrim = rightTrim;
        m_properties.insert(PropertyKeys::RightTrimSize, QVariant::fromValue(rightTrim));
        m_length = lengthOfValuesLocked();
        return;
    }
    storeLocked(slot, key, value);
}

bool DocClip::isPlainSlot(int slot)
{
    const KeySlots &known = keySlots();
    return slot >= 0 && slot != known.clipPos && slot != known.clipDuration && slot != known.leftTrim &&
           slot != known.rightTrim && slot != known.speed && slot != known.reverse;
}

bool DocClip::exchangeProperty(int slot, const QVariant &value, QVariant *old)
{
    AnnotatedLocker locker(m_lock, Write);
    QVariant *held = m_properties.atSlot(slot);
    if (held ? sameValue(*held, value) : QVariant() == value) {
        if (old)
            *old = held ? *held : QVariant();
        return false;
    }
    if (held) {
        if (old) {
            // The held value moves out as it is: no copy, and nothing is destroyed under the lock.
            *old = value;
            held->swap(*old);
        } else {
            *held = value;
        }
    } else {
        if (old)
            *old = QVariant();
        m_properties.appendSlot(slot, value);
    }
    mirrorLocked(slot);
    return true;
}

bool DocClip::moveTo(Time position, Time &from, Time &end)
{
    AnnotatedLocker locker(m_lock, Write);
    from = m_clipPos;
    if (from == position)
        return false;
    static const int slot = ClipPropertyStore::slotOf(PropertyKeys::ClipPos);
    if (QVariant *held = m_properties.atSlot(slot))
        held->setValue(position); // in place when it holds a time already
    else
        m_properties.insert(PropertyKeys::ClipPos, QVariant::fromValue(position));
    m_clipPos = position;
    end = m_clipPos + lengthLocked();
    return true;
}

QStringList DocClip::attachedClipUuids() const
{
    static const int attachmentSlots[] = {
        ClipPropertyStore::slotOf(PropertyKeys::VideoEffects), ClipPropertyStore::slotOf(PropertyKeys::MotionEffects),
        ClipPropertyStore::slotOf(PropertyKeys::TextEffects), ClipPropertyStore::slotOf(PropertyKeys::LinkedClips)};
    QStringList uuids;
    AnnotatedLocker locker(m_lock, Read);
    if (!m_hasAttachments)
        return uuids;
    for (const int slot : attachmentSlots) {
        const QVariant *held = m_properties.atSlot(slot);
        if (!held || !held->isValid())
            continue;
        if (held->userType() == QMetaType::QStringList) {
            const QStringList &listed = *static_cast<const QStringList *>(held->constData());
            if (!listed.isEmpty())
                uuids += listed;
        } else {
            uuids += held->toStringList();
        }
    }
    return uuids;
}

DocClip::PassView DocClip::passView() const
{
    AnnotatedLocker locker(m_lock, Read);
    return passViewOnEditingThread();
}

DocClip::PassView DocClip::passViewOnEditingThread() const
{
    // The uuids' addresses in the value, worked out without reading it.
    const auto edgeOf = [](const EdgeMirror &edge) {
        return edge.info ? EdgeTransition{edge.size, &edge.info->libUuid, &edge.info->overlappedClip}
                         : EdgeTransition{};
    };
    PassView view;
    view.pos = m_clipPos;
    view.length = m_length;
    view.left = edgeOf(m_leftEdge);
    view.right = edgeOf(m_rightEdge);
    view.hasAttachments = m_hasAttachments;
    return view;
}

void DocClip::mirrorAllLocked()
{
    // Only the constructors call it, on mirrors that are as a clip holding none of their values has
    // them: a value the clip does not hold is not looked at (a batch makes thousands of clips, and a
    // new transition holds no edge or attachment at all).
    const KeySlots &known = keySlots();
    m_length = lengthOfValuesLocked();
    for (const int edge : {known.leftTransition, known.rightTransition}) {
        if (m_properties.containsSlot(edge))
            mirrorLocked(edge);
    }
    if (std::any_of(std::begin(known.attachments), std::end(known.attachments),
                    [this](int slot) { return m_properties.containsSlot(slot); }))
        mirrorLocked(known.attachments[0]);
}

void DocClip::mirrorLocked(int slot)
{
    const KeySlots &known = keySlots();
    const auto mirrorEdge = [this](int edge, EdgeMirror &mirror) {
        const QVariant *held = m_properties.atSlot(edge);
        if (!held || held->userType() != qMetaTypeId<TransitionInfo>()) {
            mirror = EdgeMirror{};
            return;
        }
        // The value's own block, not the variant in the store's array, which moves as slots come and go.
        Q_ASSERT(held->data_ptr().is_shared);
        const auto *info = static_cast<const TransitionInfo *>(held->constData());
        mirror.size = info->dur;
        mirror.info = info;
    };
    if (slot < 0)
        return;
    if (slot == known.clipDuration || slot == known.leftTrim || slot == known.rightTrim || slot == known.speed) {
        m_length = lengthOfValuesLocked();
    } else if (slot == known.leftTransition) {
        mirrorEdge(slot, m_leftEdge);
    } else if (slot == known.rightTransition) {
        mirrorEdge(slot, m_rightEdge);
    } else if (known.isAttachment(slot)) {
        m_hasAttachments = false;
        for (const int each : known.attachments) {
            const QVariant *held = m_properties.atSlot(each);
            if (!held || !held->isValid())
                continue;
            // What attachedClipUuids() would list: a string list in place, anything else as converted.
            if (held->userType() == QMetaType::QStringList
                    ? !static_cast<const QStringList *>(held->constData())->isEmpty()
                    : !held->toStringList().isEmpty()) {
                m_hasAttachments = true;
                break;
            }
        }
    }
}

void DocClip::prefetchEdges() const
{
    // What the edges' uuids are read through: each value's block, reached from the object alone.
    for (const EdgeMirror *edge : {&m_leftEdge, &m_rightEdge}) {
        if (const TransitionInfo *info = edge->info) {
            __builtin_prefetch(info);
            __builtin_prefetch(reinterpret_cast<const char *>(info + 1) - 1);
        }
    }
}

void DocClip::storeLocked(int slot, const QString &key, const QVariant &value)
{
    if (slot < 0) {
        m_properties.insert(key, value);
        return;
    }
    if (QVariant *held = m_properties.atSlot(slot))
        *held = value;
    else
        m_properties.appendSlot(slot, value);
    const KeySlots &known = keySlots();
    if (slot == known.clipPos)
        m_clipPos = value.value<Time>();
    else if (slot == known.leftTrim)
        m_leftTrim = value.value<Time>();
    else if (slot == known.rightTrim)
        m_rightTrim = value.value<Time>();
    else if (slot == known.speed)
        m_speed = value.toDouble();
    else if (slot == known.reverse)
        m_reverse = canPlayBackwards(m_type) && value.toBool();
    mirrorLocked(slot);
}

QVariant DocClip::tempProperty(const QString &key) const
{
    AnnotatedLocker locker(m_tempLock);
    return m_tempProperties.value(key);
}

void DocClip::setTempProperty(const QString &key, const QVariant &value)
{
    AnnotatedLocker locker(m_tempLock);
    if (value.isValid())
        m_tempProperties.insert(key, value);
    else
        m_tempProperties.remove(key);
}
