// The current project as a case hands it in: a host that makes a document current,
// tells every follower as the application does, and serves media and colour clips from that
// document's own library (the preset libraries from the host it stands in for). Header only.
#pragma once

#include "document/document.h"
#include "document/idocumenthost.h"

#include <QObject>

namespace kvtest {

class SwitchingDocumentHost : public QObject, public IDocumentHost
{
    Q_OBJECT

public:
    SwitchingDocumentHost()
        : m_previous(IDocumentHost::instance())
    {
        IDocumentHost::setInstance(this);
    }
    ~SwitchingDocumentHost() override { IDocumentHost::setInstance(m_previous); }

    Document *currentDocument() const override { return m_document; }
    void setCurrentDocument(Document *document) override
    {
        if (document == m_document)
            return;
        m_document = document;
        emit currentDocumentChanged(document);
    }
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *receiver,
                                                          std::function<void(Document *)> slot) override
    {
        return connect(this, &SwitchingDocumentHost::currentDocumentChanged, receiver, std::move(slot));
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        switch (type) {
        case Enums::VideoClip:
        case Enums::AudioClip:
        case Enums::PhotoClip:
        case Enums::ColorClip:
            return m_document ? m_document->libraryModel() : nullptr;
        default:
            return m_previous ? m_previous->modelByClipType(type) : nullptr;
        }
    }
    void setAutosaveSuspended(bool) override {}

signals:
    void currentDocumentChanged(Document *document);

private:
    Document *m_document = nullptr;
    IDocumentHost *m_previous = nullptr;
};

} // namespace kvtest
