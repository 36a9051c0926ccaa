#pragma once
// Makes a document the current one for what asks IDocumentHost, for the life of the object, and puts
// the previous host back afterwards. Header only.
#include "document/idocumenthost.h"

namespace kvtest {

class CurrentDocument : public IDocumentHost
{
public:
    explicit CurrentDocument(Document *document)
        : m_document(document)
        , m_previous(IDocumentHost::instance())
    {
        IDocumentHost::setInstance(this);
    }
    ~CurrentDocument() override { IDocumentHost::setInstance(m_previous); }
    CurrentDocument(const CurrentDocument &) = delete;
    CurrentDocument &operator=(const CurrentDocument &) = delete;

    Document *currentDocument() const override { return m_document; }
    void setCurrentDocument(Document *document) override { m_document = document; }
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        return QMetaObject::Connection();
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        return m_previous ? m_previous->modelByClipType(type) : nullptr;
    }
    void setAutosaveSuspended(bool) override {}

private:
    Document *m_document = nullptr;
    IDocumentHost *m_previous = nullptr;
};

} // namespace kvtest
