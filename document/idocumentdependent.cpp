/*
 * Ties an object to the host's current document and forwards that document's signals to virtual
 * handlers. The constructor listens for the host's announcement and, if a document is already
 * current, queues a first bind. Both routes end in rebind(), unless the construction hold turns
 * them into a flag that finishConstruction() acts on later. rebind() cuts the old connections,
 * stores the document, connects what the mask selects, and only then calls the handlers.
 */
#include "document/idocumentdependent.h"

#include "document/document.h"
#include "document/idocumenthost.h"

#include <QTimer>

IDocumentDependent::IDocumentDependent(QObject *owner, quint32 subscriptionMask, FirstBind firstBind)
    : m_owner(owner)
    , m_subscriptionMask(subscriptionMask)
    , m_constructing(firstBind == FirstBind::AfterConstruction)
{
    IDocumentHost *application = IDocumentHost::instance();
    if (!application)
        return;
    // This connection is not put in m_connections: disconnectAll() would cut it at the first
    // switch and later announcements would be missed.
    application->connectCurrentDocumentChanged(owner, [this](Document *document) {
        // Only the fact that a bind is due is kept, not the document, because the current one is
        // looked up again after the hold ends.
        if (m_constructing)
            m_bindHeld = true;
        else
            rebind(document);
    });
    // The derived object is not complete yet: bind once the event loop runs, to the document that
    // is current then.
    if (application->currentDocument())
        scheduleBindToCurrent();
}

void IDocumentDependent::scheduleBindToCurrent()
{
    // With the owner as context, the call is dropped if the owner is destroyed before the timer
    // fires.
    QTimer::singleShot(0, m_owner, [this] {
        // Checked when the timer fires, not when it is set, since a constructor that turns the
        // event loop can let it fire early.
        if (m_constructing) {
            m_bindHeld = true;
            return;
        }
        // If an announcement has bound the same document meanwhile, rebind() returns early and the
        // handlers do not run twice.
        if (IDocumentHost *app = IDocumentHost::instance())
            rebind(app->currentDocument());
    });
}

void IDocumentDependent::finishConstruction()
{
    // Cleared before the bind is queued, or the queued call would find the hold still on and
    // merely set the flag again. Calling rebind() directly would run virtual handlers inside a
    // constructor.
    m_constructing = false;
    if (m_bindHeld) {
        m_bindHeld = false;
        scheduleBindToCurrent();
    }
}

IDocumentDependent::~IDocumentDependent()
{
    // No onDocumentChanged(nullptr) is sent from here: the derived part is already gone and that
    // handler is pure virtual at this level.
    disconnectAll();
    m_document.clear();
}

Document *IDocumentDependent::document() const
{
    return m_document;
}

void IDocumentDependent::addConnection(const QMetaObject::Connection &connection)
{
    if (connection)
        m_connections.append(connection);
}

void IDocumentDependent::disconnectAll()
{
    // A connection that has already ended is harmless here; disconnect() just returns false for
    // it.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}

void IDocumentDependent::rebind(Document *document)
{
    // m_document starts as null, so without m_firstBind a first bind to no document would look
    // like no change and onDocumentChanged(nullptr) would never be sent.
    if (document == m_document && !m_firstBind)
        return;
    m_firstBind = false;
    disconnectAll();
    m_document = document;
    if (document) {
        // When destroyed() is emitted the Document part no longer exists and m_document already
        // reads null, so the handler gets null. A later rebind(nullptr) then sees no change and
        // does not report the loss again.
        addConnection(QObject::connect(
            document, &QObject::destroyed, m_owner,
            [this] {
                disconnectAll();
                onDocumentChanged(nullptr);
            },
            Qt::DirectConnection));
        connectSubscribedSignals(document);
    }
    // The derived class resets its state for the new document first; the current values arrive
    // after that and are not wiped by the reset.
    onDocumentChanged(document);
    if (document)
        announceCurrentValues(document);
}

// Each mask bit stands for a group of signals. For example, 0x11 connects two duration signals and
// three clip signals.
void IDocumentDependent::connectSubscribedSignals(Document *d)
{
    QObject *o = m_owner;
    if (m_subscriptionMask & DurationSignals) {
        addConnection(QObject::connect(d, &Document::graphicalDurationChanged, o,
                                       [this](const Time &t) { onGraphicalDurationChanged(t); }));
        addConnection(QObject::connect(d, &Document::totalDurationChanged, o,
                                       [this](const Time &t) { onTotalDurationChanged(t); }));
    }
    if (m_subscriptionMask & AspectRatioSignals)
        addConnection(QObject::connect(d, &Document::aspectRatioChanged, o,
                                       [this](double ratio) { onAspectRatioChanged(ratio); }));
    if (m_subscriptionMask & TrackSignals) {
        addConnection(
            QObject::connect(d, &Document::trackAdded, o, [this](const QString &track) { onTrackAdded(track); }));
        addConnection(
            QObject::connect(d, &Document::trackDeleted, o, [this](const QString &track) { onTrackDeleted(track); }));
        addConnection(QObject::connect(d, &Document::trackIndexChanged, o,
                                       [this](const QString &track, int oldIndex, int newIndex) {
                                           onTrackIndexChanged(track, oldIndex, newIndex);
                                       }));
    }
    if (m_subscriptionMask & TrackPropertySignals)
        addConnection(QObject::connect(d, &Document::trackPropertyChanged, o,
                                       [this](const QString &track, const QString &key, const QVariant &value) {
                                           onTrackPropertyChanged(track, key, value);
                                       }));
    if (m_subscriptionMask & ClipSignals) {
        addConnection(QObject::connect(d, &Document::clipAdded, o, [this](const QString &clip, const QString &track) {
            onClipAdded(clip, track);
        }));
        addConnection(QObject::connect(d, &Document::clipDeleted, o, [this](const QString &clip, const QString &track) {
            onClipDeleted(clip, track);
        }));
        addConnection(QObject::connect(d, &Document::clipMovedToAnotherTrack, o,
                                       [this](const QString &clip, const QString &oldTrack, const QString &newTrack) {
                                           onClipMovedToAnotherTrack(clip, oldTrack, newTrack);
                                       }));
    }
    if (m_subscriptionMask & ClipPropertySignals)
        addConnection(QObject::connect(d, &Document::clipPropertyChanged, o,
                                       [this](const QString &clip, const QString &key, const QVariant &value) {
                                           onClipPropertyChanged(clip, key, value);
                                       }));
}

// A dependent starts from the new document's values without waiting for a change.
void IDocumentDependent::announceCurrentValues(Document *document)
{
    // Tracks and clips are not announced here; a dependent reads them in onDocumentChanged(), as
    // MediaUsageWatcher does with clips.
    if (m_subscriptionMask & DurationSignals) {
        onGraphicalDurationChanged(document->graphicalDuration());
        onTotalDurationChanged(document->totalDuration());
    }
    if (m_subscriptionMask & AspectRatioSignals)
        onAspectRatioChanged(document->aspectRatio());
}

// The empty defaults let a dependent override just the handlers it needs, even when its mask bit
// connects more signals than that.
void IDocumentDependent::onGraphicalDurationChanged(Time)
{
}
void IDocumentDependent::onTotalDurationChanged(Time)
{
}
void IDocumentDependent::onAspectRatioChanged(double)
{
}
void IDocumentDependent::onTrackAdded(const QString &)
{
}
void IDocumentDependent::onTrackDeleted(const QString &)
{
}
void IDocumentDependent::onTrackIndexChanged(const QString &, int, int)
{
}
void IDocumentDependent::onTrackPropertyChanged(const QString &, const QString &, const QVariant &)
{
}
void IDocumentDependent::onClipAdded(const QString &, const QString &)
{
}
void IDocumentDependent::onClipDeleted(const QString &, const QString &)
{
}
void IDocumentDependent::onClipMovedToAnotherTrack(const QString &, const QString &, const QString &)
{
}
void IDocumentDependent::onClipPropertyChanged(const QString &, const QString &, const QVariant &)
{
}
