#pragma once

#include "document/docclip.h"
#include "document/idocumentdependent.h"

// A document follower that also follows one clip of the document (the clip a panel or an editor
// shows) and hears about property changes of that clip only.
class IDocClipDependent : public IDocumentDependent
{
public:
    IDocClipDependent(QObject *owner, quint32 subscriptionMask);
    ~IDocClipDependent() override;

    DocClipPtr currentClip() const { return m_currentClip; }
    void setCurrentClip(const DocClipPtr &clip);

protected:
    void onClipPropertyChanged(const QString &clipUuid, const QString &key, const QVariant &value) override;
    virtual void onCurrentClipChanged(DocClipPtr clip) = 0;
    virtual void onCurrentClipPropertyChanged(const QString &key, const QVariant &value) = 0;

    // Off while the owner edits the clip itself and does not want its own changes echoed.
    bool followClipProperties = true;

private:
    DocClipPtr m_currentClip;
};
