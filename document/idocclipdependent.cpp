/*
 * Keeps hold of one clip and passes the document's clip property changes on only when they name
 * that clip and following is switched on.
 */
#include "document/idocclipdependent.h"

IDocClipDependent::IDocClipDependent(QObject *owner, quint32 subscriptionMask)
    : IDocumentDependent(owner, subscriptionMask | ClipPropertySignals)
{
}

IDocClipDependent::~IDocClipDependent()
{
    m_currentClip.reset();
}

void IDocClipDependent::setCurrentClip(const DocClipPtr &clip)
{
    if (clip == m_currentClip)
        return;
    // Stored before the handler runs, so currentClip() already returns the new clip there.
    m_currentClip = clip;
    onCurrentClipChanged(clip);
}

void IDocClipDependent::onClipPropertyChanged(const QString &clipUuid, const QString &key, const QVariant &value)
{
    if (followClipProperties && m_currentClip && m_currentClip->uuid() == clipUuid)
        onCurrentClipPropertyChanged(key, value);
}
