#pragma once

#include "foundation/time.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class Document;
class QObject;

// A mixin for objects that follow whichever project is current. It listens to the application's
// announcement of a new current document, connects the signals of that document chosen by the
// subscription mask to its own virtual handlers, and drops every connection at the next switch.
// GUI thread only; the connections use the owner as context, so they also die with the owner.
//
// The first bind waits for the next turn of the event loop, because the derived object is not whole
// while the mixin is built. A derived class whose own constructor turns the event loop (to let a
// splash screen paint) is built with `AfterConstruction` and calls `finishConstruction` as the last
// step of its constructor: until then every bind, the first one and any announcement, is held.
class IDocumentDependent
{
public:
    enum Subscription : quint32 {
        DurationSignals = 0x01,
        AspectRatioSignals = 0x02,
        TrackSignals = 0x04,
        TrackPropertySignals = 0x08,
        ClipSignals = 0x10,
        ClipPropertySignals = 0x20,
    };

    enum class FirstBind { NextEventLoopTurn, AfterConstruction };

    IDocumentDependent(QObject *owner, quint32 subscriptionMask, FirstBind firstBind = FirstBind::NextEventLoopTurn);
    virtual ~IDocumentDependent();
    IDocumentDependent(const IDocumentDependent &) = delete;
    IDocumentDependent &operator=(const IDocumentDependent &) = delete;

    Document *document() const;
    // Keeps a connection so that it is dropped with the others; an invalid one is ignored.
    void addConnection(const QMetaObject::Connection &connection);
    void disconnectAll();
    // Follows another document (null for none); the application's announcement lands here.
    void rebind(Document *document);

protected:
    // Ends the hold of a dependent built with `AfterConstruction`: a bind held meanwhile runs at the
    // next turn of the event loop, to the document that is current then.
    void finishConstruction();

    virtual void onDocumentChanged(Document *document) = 0;
    virtual void onGraphicalDurationChanged(Time duration);
    virtual void onTotalDurationChanged(Time duration);
    virtual void onAspectRatioChanged(double aspectRatio);
    virtual void onTrackAdded(const QString &trackUuid);
    virtual void onTrackDeleted(const QString &trackUuid);
    virtual void onTrackIndexChanged(const QString &trackUuid, int oldIndex, int newIndex);
    virtual void onTrackPropertyChanged(const QString &trackUuid, const QString &key, const QVariant &value);
    virtual void onClipAdded(const QString &clipUuid, const QString &trackUuid);
    virtual void onClipDeleted(const QString &clipUuid, const QString &trackUuid);
    virtual void onClipMovedToAnotherTrack(const QString &clipUuid, const QString &oldTrackUuid,
                                           const QString &newTrackUuid);
    virtual void onClipPropertyChanged(const QString &clipUuid, const QString &key, const QVariant &value);

private:
    void scheduleBindToCurrent();
    void connectSubscribedSignals(Document *document);
    void announceCurrentValues(Document *document);

    QObject *m_owner = nullptr;
    quint32 m_subscriptionMask = 0;
    bool m_firstBind = true;
    bool m_constructing = false;
    bool m_bindHeld = false;
    QPointer<Document> m_document;
    QList<QMetaObject::Connection> m_connections;
};
