#pragma once

#include "document/docclip.h"
#include "foundation/enums.h"
#include "foundation/time.h"
#include "foundation/timepair.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ClipOrderQueries;
class ClipShiftCommand;
class Document;

// The edit logic of the storyboard timeline. Every user operation reads the bound document, decides
// what changes and changes it only through the document's undoable operations, inside one undo macro
// named for the user. After every operation each track is again one unbroken run from 0 ordered by
// position, neighbours of the main video track overlap by exactly the transition between them, and
// clips attached to a scene cover it.
//
// Threads: the editor is driven by one thread at a time (the GUI thread, or the placing worker while
// the GUI thread only turns events); the macro depth is atomic so that the GUI thread may ask
// isInMacro() while a placement runs. The caches are touched only by the driving thread.
class SimpleTimelineEditor
{
public:
    // The no-transition item: setting it removes a transition.
    static const QString NoTransitionUuid;
    // The random transition item: the clip keeps this uuid and carries a drawn transition's properties.
    static const QString RandomTransitionUuid;
    // The property of a transition item that holds its default duration in ticks.
    static const QString TransitionDurationProperty;
    // The no-animation item: setting it removes a photo's motion effect.
    static const QString NoAnimationUuid;
    // The random animation item: the effect clip keeps this uuid and carries a drawn motion's properties.
    static const QString RandomAnimationUuid;

    using RandomChoice = std::function<QString()>;

    SimpleTimelineEditor();
    ~SimpleTimelineEditor();
    SimpleTimelineEditor(const SimpleTimelineEditor &) = delete;
    SimpleTimelineEditor &operator=(const SimpleTimelineEditor &) = delete;

    void setDocument(Document *document);
    Document *document() const;
    void setClipOrder(ClipOrderQueries *queries);
    // Where random transitions are drawn from; TransitionRandomizer::draw unless replaced.
    void setRandomTransitionChoice(RandomChoice choice);
    // Where random motion effects are drawn from; MotionRandomizer::draw unless replaced.
    void setRandomMotionChoice(RandomChoice choice);

    // Macros that span several calls (placing library items, dragging an audio gap).
    void beginPendingMacro(const QString &text);
    void endPendingMacro();
    void endMoveMacro();
    bool isMoveMacroOpen() const;
    bool isInMacro() const;
    int macroDepth() const;

    // Transitions.
    void setTransition(const QString &clipUuid, const QString &libUuid);
    void setTransitionForAll(const QString &trackUuid, const QString &libUuid);
    QVariantHash transitionProperties(const QString &libUuid);
    Time defaultTransitionDuration(const QString &libUuid);
    Time transitionSize(const QString &libUuid, Time leftDuration, Time rightDuration);
    // The same for a kind whose standard length is given.
    static Time fittedTransitionSize(Time standard, Time leftDuration, Time rightDuration);
    Time transitionSize(const QString &libUuid, const DocClipPtr &left, const DocClipPtr &right);
    Time setTransitionSize(const DocClipPtr &left, const DocClipPtr &right, const DocClipPtr &transition, Time size);
    void removeTransitions(const DocClipPtr &clip, bool leftEdge, bool rightEdge);
    void refitTransitions(const DocClipPtr &clip, Time newDuration);

    // Scenes: adding, deleting, moving, duplicating, and the gap before an audio clip.
    void addScene(const QString &trackUuid, Enums::ClipType type, const QString &libUuid, Time duration, int index);
    void deleteScene(const QString &clipUuid);
    void moveScene(const QString &clipUuid, int fromIndex, int toIndex);
    void duplicateScene(const QString &clipUuid);
    void setAudioGap(const QString &clipUuid, Time gap);
    // A copy of `source` at `position` with its attached clips copied along, leaving out the named
    // properties; null when no copy could be made. A step of an operation.
    DocClipPtr copyClip(const DocClipPtr &source, Time position, const QStringList &leftOut);

    // Timing, splitting and animation.
    void setSceneDuration(const QString &clipUuid, Time duration);
    void setDurationForAll(const QString &trackUuid, Time duration);
    void setSpeed(const QString &clipUuid, double speed);
    void setTrims(const QString &clipUuid, const TimePair &trims);
    void splitScene(const QString &clipUuid, Time position);
    void setAnimation(const QString &clipUuid, const QString &libUuid);
    void setAnimationForAll(const QString &trackUuid, const QString &libUuid);
    void setLoop(const QString &clipUuid, bool loop);

    // Layout primitives shared by the operations; each acts only inside a macro of this editor.
    void rippleShift(const QString &trackUuid, Time from, Time to, Time delta, const QStringList &exclude);
    void rippleFrom(const QString &trackUuid, Time from, Time delta, const QStringList &exclude);
    void shiftWithAttachments(const DocClipPtr &clip, Time delta);
    void alignAttachedEffects(const DocClipPtr &host);
    void clampLinkedClips(const DocClipPtr &host, Time delta);
    void clampFades(const DocClipPtr &clip);
    void mergeSilences(const QString &trackUuid);

    // Opens a macro for the length of a scope and closes it on every way out. The clips the scopes of
    // one edit move, they move through one shift command (the first move pushes it, the later ones add
    // to it): inside a scope a clip's position is changed only through this editor.
    class MacroScope
    {
    public:
        MacroScope(SimpleTimelineEditor &editor, const QString &text);
        ~MacroScope();
        MacroScope(const MacroScope &) = delete;
        MacroScope &operator=(const MacroScope &) = delete;

    private:
        SimpleTimelineEditor &m_editor;
        QPointer<Document> m_document;
    };

private:
    friend class TransitionSnapshot;
    struct PendingMacro;
    class ShiftBatch;

    void gatherShift(ShiftBatch &batch, const DocClipPtr &clip, Time delta) const;
    // The clips attached to `clip`, gathered to move with it.
    void gatherAttached(ShiftBatch &batch, const DocClipPtr &clip, Time delta) const;
    // Sends the moves of a step to the document: the first moves of an edit as one shift command,
    // the later ones added to it, so that an edit is one shift however often it ripples.
    void pushShift(ShiftBatch &batch);
    using ClipShift = QPair<DocClipPtr, Time>;
    // A clip moved by a delta, named by a list that holds it for the whole move (a track's order): no
    // count taken (nor let go) in the clip's block for each of thousands.
    struct ListedShift
    {
        const DocClipPtr *clip;
        Time delta;
    };
    // Many clips moved by deltas of their own in one command; the first list with their attached clips.
    void shiftAll(const QVector<ListedShift> &withAttachments, const QVector<ClipShift> &alone);
    bool isAlive() const;
    bool isInside() const;
    void setProperty(const QString &clipUuid, const QString &key, const QVariant &value);
    // The same for a key constant, passed on as the clip keys' own shared text, not a string made for
    // each call (an edit of every edge sets thousands).
    void setProperty(const QString &clipUuid, QLatin1String key, const QVariant &value);
    // The same for a clip the editor holds, without a look-up of its uuid.
    void setProperty(const DocClipPtr &clip, QLatin1String key, const QVariant &value);
    void setTransitionOnEdge(const DocClipPtr &clip, const QString &trackUuid, const QString &libUuid);
    // The length change of a scene: transitions refitted at the longer length, the property set,
    // attached clips aligned and clamped, the rest of the track rippled by the difference.
    void changeSceneLength(const DocClipPtr &clip, const QString &trackUuid, Time newDuration, const QString &key,
                           const QVariant &value, Time linkedDelta);
    void setAnimationInside(const DocClipPtr &clip, const QString &libUuid);
    bool animationNeedsChange(const DocClipPtr &photo, const QString &libUuid) const;
    // A transition an edit puts on an edge of a track's new order: of the kind of `model`, between
    // `left` and the clip after it, `right`; with `copyRandom` a random one shows the model's draw.
    struct Join
    {
        DocClipPtr left;
        DocClipPtr right;
        DocClipPtr model;
        bool copyRandom = false;
    };
    // Takes the transition on the right edge of `left` off (its edges emptied, its clip deleted)
    // without moving anything; the edit places the clips afterwards.
    void takeOffRightTransition(const DocClipPtr &left);
    // Places the clips of a track in their new order in one pass, as taking transitions off, moving and
    // putting transitions back in turn would leave them: each clip in `changed` starts where the clip
    // before it in `order` ends, less the transition between them (one of `joins`, one that stays, or
    // none); every other clip moves with the clip before it, and clips before the first changed one
    // stay. Then the joins' transitions are made where their clips now meet.
    void relayTrack(const QString &trackUuid, const QVector<DocClipPtr> &order, const QVector<DocClipPtr> &changed,
                    const QVector<Join> &joins);
    QString createTransitionClip(const DocClipPtr &left, const DocClipPtr &right, const QString &libUuid, Time pos,
                                 Time size);
    // The values a new transition between the clips is born with, a random transition's draw made now.
    QVector<QPair<QString, QVariant>> newTransitionProperties(const DocClipPtr &left, const DocClipPtr &right,
                                                              const QString &libUuid);
    // The same apart: the path, and the values after it (a random transition's draw made now; none for
    // any other kind).
    static QString transitionPath(const DocClipPtr &left, const DocClipPtr &right);
    QVector<QPair<QString, QVariant>> newTransitionDraw(const QString &libUuid);
    // Whether a new transition of the kind gets a random transition's draw; the draw itself (none when
    // it does not).
    bool drawsTransition(const QString &libUuid) const;
    QVector<QPair<QString, QVariant>> newTransitionDraw(bool draws);
    QString transitionsTrack();

    QHash<QString, QVariantHash> m_transitionProperties;
    QHash<QString, Time> m_defaultDurations;
    QPointer<Document> m_document;
    ClipOrderQueries *m_queries = nullptr;
    std::atomic<int> m_depth{0};
    // Open MacroScopes, and the shift command of the edit they make (null until its first move).
    int m_scopes = 0;
    ClipShiftCommand *m_openShift = nullptr;
    bool m_moveMacroOpen = false;
    std::vector<std::unique_ptr<PendingMacro>> m_pending;
    RandomChoice m_randomTransition;
    RandomChoice m_randomMotion;
};
