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
#include <QRectF>
#include <QUuid>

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

} // namespace

DocClip::DocClip(Enums::ClipType type, const QString &trackUuid, const MediaLibraryItem &item, Time position,
                 Time duration, const QString &uuid, PropertyHash properties)
    : DocClip(type, trackUuid, item, position, duration, uuid, ClipPropertyStore(properties))
{
}

DocClip::DocClip(Enums::ClipType type, const QString &trackUuid, const MediaLibraryItem &item, Time position,
                 Time duration, const QString &uuid, ClipPropertyStore properties)
    : m_type(type)
    , m_uuid(uuid.isEmpty() ? QUuid::createUuid().toString() : uuid)
    , m_mediaDuration(item.properties.value(itemKeys().duration).value<Time>())
    , m_libUuid(item.uuid)
    , m_trackUuid(trackUuid)
    , m_filePath(item.aliasFilePath.isEmpty() ? item.file.absoluteFilePath() : item.aliasFilePath)
    , m_imageSize(item.properties.value(itemKeys().imageSize).toSize())
    , m_rotation(item.properties.value(itemKeys().rotation).toInt())
    , m_fileMissing(item.fileMissing)
    , m_imageAnimationSupport(item.properties.value(itemKeys().imageAnimationSupport).toBool())
    , m_hasAudioSubtrack(item.properties.value(itemKeys().hasAudioSubtrack).toBool())
{
    checkAnimatedImage();

    const bool fromTrims = durationFromTrims();
    AnnotatedLocker locker(m_lock, Write);
    if (properties.isEmpty()) {
        // Room for the place and length (or trims and speed), and for an effect's or transition's
        // own values and path, at once rather than growing for each.
        m_properties.reserve(4);
        m_clipPos = position;
        m_properties.insert(PropertyKeys::ClipPos, QVariant::fromValue(position));
        if (fromTrims) {
            m_properties.insert(PropertyKeys::LeftTrimSize, QVariant::fromValue(Time()));
            m_properties.insert(PropertyKeys::RightTrimSize, QVariant::fromValue(Time()));
            m_properties.insert(PropertyKeys::Speed, 1.0);
        } else {
            const Time length = m_mediaDuration.isZero() ? duration : m_mediaDuration;
            m_properties.insert(PropertyKeys::ClipDuration, QVariant::fromValue(length));
        }
        if (m_type == Enums::ColorClip)
            m_properties.insert(PropertyKeys::Brush, QVariant::fromValue(item.brush));
        addDefaults();
    } else {
        // The given values win over the defaults. Properties handed over whole (a read) take the
        // defaults in place, sharing the defaults' values, without being copied first.
        m_properties = std::move(properties);
        addDefaults();
        m_reverse = canPlayBackwards(m_type) && m_properties.value(PropertyKeys::Reverse).toBool();
        if (const QVariant *pos = m_properties.find(PropertyKeys::ClipPos)) {
            m_clipPos = pos->value<Time>();
        } else {
            m_clipPos = position;
            m_properties.insert(PropertyKeys::ClipPos, QVariant::fromValue(position));
        }
        if (fromTrims) {
            m_leftTrim = m_properties.value(PropertyKeys::LeftTrimSize).value<Time>();
            m_rightTrim = m_properties.value(PropertyKeys::RightTrimSize).value<Time>();
            m_speed = m_properties.value(PropertyKeys::Speed).toDouble();
        }
    }
    if (fromTrims)
        m_properties.remove(PropertyKeys::ClipDuration);
    mirrorAllLocked();
}

DocClip::~DocClip() = default;

// An image reader flags every WebP and GIF file as animatable; only a file with more than one frame
// really animates, and a single-frame one must be framed and cropped like any photo.
void DocClip::checkAnimatedImage()
{
    if (!m_imageAnimationSupport)
        return;
    if (!m_filePath.endsWith(QLatin1String(".webp"), Qt::CaseInsensitive) &&
        !m_filePath.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        return;
    if (!MediaFileCheck::isRegularFile(m_filePath)) {
        m_imageAnimationSupport = false;
        return;
    }
    // Counting the frames may decode them (an animated WebP's whole canvas): only within the budget.
    QImageReader reader(m_filePath);
    m_imageAnimationSupport = decodablePictureSize(reader).isValid() && reader.imageCount() > 1;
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

void DocClip::addDefaults()
{
    m_properties.addMissing(sharedKindDefaults(m_type));
    // Effects, transitions and titles start from their library item's or preset's values.
    if ((m_type == Enums::EffectClip || m_type == Enums::TransitionClip) &&
        !m_properties.contains(PropertyKeys::EffectProperties))
        m_properties.insert(PropertyKeys::EffectProperties, libraryItemProperties(m_type, m_libUuid));
    if (m_type == Enums::TextClip) {
        const QVariantHash preset = libraryItemProperties(m_type, m_libUuid);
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
    const auto edgeOf = [](const EdgeMirror &edge) {
        return edge.present ? EdgeTransition{edge.size, &edge.transition, &edge.neighbour} : EdgeTransition{};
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
    const KeySlots &known = keySlots();
    for (const int slot : {known.clipDuration, known.leftTransition, known.rightTransition, known.attachments[0]})
        mirrorLocked(slot);
}

void DocClip::mirrorLocked(int slot)
{
    const KeySlots &known = keySlots();
    // Set in place: no mirror built aside and moved in, each of its uuids counted once.
    const auto mirrorEdge = [this](int edge, EdgeMirror &mirror) {
        const QVariant *held = m_properties.atSlot(edge);
        if (!held || held->userType() != qMetaTypeId<TransitionInfo>()) {
            mirror = EdgeMirror{};
            return;
        }
        const auto *info = static_cast<const TransitionInfo *>(held->constData());
        mirror.size = info->dur;
        mirror.transition = info->libUuid;
        mirror.neighbour = info->overlappedClip;
        mirror.present = true;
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
    static const int edgeSlots[] = {ClipPropertyStore::slotOf(PropertyKeys::LeftTransition),
                                    ClipPropertyStore::slotOf(PropertyKeys::RightTransition)};
    for (const int slot : edgeSlots) {
        // An edge's value is a block of its own, which its entry points to.
        const QVariant *held = m_properties.atSlot(slot);
        if (held && held->data_ptr().is_shared) {
            const char *block = reinterpret_cast<const char *>(held->data_ptr().data.shared);
            __builtin_prefetch(block);
            __builtin_prefetch(block + sizeof(QVariant::PrivateShared) + sizeof(TransitionInfo) - 1);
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
