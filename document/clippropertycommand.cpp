/*
 * Sets one property value on a set of clips through Document::applyClipProperty and folds later
 * commands into itself. Redo and undo share apply and differ in the value they pass; the first
 * redo may also pass a held clip. The undo stack runs a new command's redo before it offers that
 * command to mergeWith, so merging only updates the record and leaves the document alone.
 */
#include "document/clippropertycommand.h"

#include "document/document.h"
#include "document/propertyfunctions.h"
#include "foundation/propertykeys.h"
#include "foundation/timepair.h"
#include "foundation/timetriple.h"

namespace PK = PropertyKeys;

// The clip's type is looked up once, at construction; a null document gives UndefinedClip.
ClipPropertyCommand::ClipPropertyCommand(Document *document, const QString &clipUuid, const QString &key,
                                         const QVariant &oldValue, const QVariant &newValue,
                                         Enums::CommandMergeStrategy mergeStrategy)
    : AbstractUndoCommand(document, document ? document->clipType(clipUuid) : Enums::UndefinedClip, Enums::ClipProperty)
    , m_mergeStrategy(mergeStrategy)
    , m_clipUuids({clipUuid})
    , m_key(key)
    , m_oldValue(oldValue)
    , m_newValue(newValue)
{
    setText(clipPropertyUndoText(m_key));
}

// A null clip gives UndefinedClip and no held target, so even the first redo then goes by uuid.
ClipPropertyCommand::ClipPropertyCommand(Document *document, const DocClipPtr &clip, const QString &key,
                                         const QVariant &oldValue, const QVariant &newValue,
                                         Enums::CommandMergeStrategy mergeStrategy)
    : AbstractUndoCommand(document, clip ? clip->type() : Enums::UndefinedClip, Enums::ClipProperty)
    , m_mergeStrategy(mergeStrategy)
    , m_clipUuids({clip ? clip->uuid() : QString()})
    , m_key(key)
    , m_oldValue(oldValue)
    , m_newValue(newValue)
    , m_firstTarget(clip)
{
    setText(clipPropertyUndoText(m_key));
}

void ClipPropertyCommand::redo()
{
    if (!m_document)
        return;
    beforeRedo();
    // The held clip is the one the uuid names until the document changes, which it has not done
    // before the first redo.
    apply(m_newValue, m_firstTarget);
    // Let go after one use: from now on the document may change, and merging may add more clips,
    // so later runs must go through the uuid set.
    m_firstTarget.reset();
    afterRedo();
}

void ClipPropertyCommand::undo()
{
    if (!m_document)
        return;
    beforeUndo();
    apply(m_oldValue);
    afterUndo();
}

void ClipPropertyCommand::apply(const QVariant &value, const DocClipPtr &target)
{
    // Composite keys are applied part by part, position first, so that a listener sees the clip
    // move before it sees the trims that depend on the new place.
    const auto applyTo = [&](const auto &clip) {
        // Checked for each clip, since the pointer turns null if the document is destroyed during
        // an earlier change.
        if (!m_document)
            return;
        if (m_key == PK::LeftRightTrimSize) {
            // A variant that neither holds a TimePair nor converts to one yields a
            // default-constructed pair, which is then applied like any other.
            const TimePair pair = value.value<TimePair>();
            m_document->applyClipProperty(clip, PK::LeftTrimSize, QVariant::fromValue(pair.first));
            m_document->applyClipProperty(clip, PK::RightTrimSize, QVariant::fromValue(pair.second));
        } else if (m_key == PK::PosDurationPair) {
            const TimePair pair = value.value<TimePair>();
            m_document->applyClipProperty(clip, PK::ClipPos, QVariant::fromValue(pair.first));
            m_document->applyClipProperty(clip, PK::ClipDuration, QVariant::fromValue(pair.second));
        } else if (m_key == PK::PosTrimTriple) {
            const TimeTriple triple = value.value<TimeTriple>();
            m_document->applyClipProperty(clip, PK::ClipPos, QVariant::fromValue(triple.first));
            m_document->applyClipProperty(clip, PK::LeftTrimSize, QVariant::fromValue(triple.second));
            m_document->applyClipProperty(clip, PK::RightTrimSize, QVariant::fromValue(triple.third));
        } else {
            m_document->applyClipProperty(clip, m_key, value);
        }
    };
    if (target) {
        applyTo(target);
        return;
    }
    // qAsConst keeps the loop from detaching the set. A QSet has no fixed order, so the clips are
    // not visited in the order they were merged.
    for (const QString &uuid : qAsConst(m_clipUuids))
        applyTo(uuid);
}

// Returning true makes the stack delete the later command, so all that must survive of it is
// copied here first.
bool ClipPropertyCommand::mergeWith(const QUndoCommand *other)
{
    const auto *later = dynamic_cast<const ClipPropertyCommand *>(other);
    if (!later)
        return false;
    const bool sameKey = m_key == later->m_key;
    const bool sameSingleClip = m_clipUuids.size() == 1 && m_clipUuids == later->m_clipUuids;
    const bool sameValue = m_newValue == later->m_newValue;
    // Key, clip and value already match, so nothing needs copying, and the later command's
    // strategy is not asked.
    if (sameKey && sameSingleClip && sameValue)
        return true;

    // The command pushed later decides how far it may be folded into this one.
    bool accept = false;
    switch (later->m_mergeStrategy) {
    case Enums::SamePropSameClip:
        accept = sameKey && sameSingleClip;
        break;
    case Enums::SamePropAnyClip:
        accept = sameKey;
        break;
    default:
        accept = false;
        break;
    }
    if (!accept)
        return false;
    // The old value is left as it is: a drag from 100 to 80 and then to 60 on one clip ends with
    // old value 100 and new value 60, and one undo returns to 100.
    m_clipUuids.unite(later->m_clipUuids);
    m_newValue = later->m_newValue;
    setText(clipPropertyUndoText(m_key));
    return true;
}
