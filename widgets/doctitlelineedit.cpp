/*
 * Keeps a line edit and a document's title in step in both directions. Titles coming from the
 * document go through showTitle(), which sets the text silently; a finished edit goes through
 * commitTitle(), which renames the document and then has the storage save its meta data.
 */
#include "widgets/doctitlelineedit.h"

#include "document/document.h"
#include "storage/documentsstorage.h"
#include "storage/istoragehost.h"

namespace {

constexpr int MaxTitleLength = 255;

} // namespace

DocTitleLineEdit::DocTitleLineEdit(int styleType, QWidget *parent)
    : EditableLabel(styleType, parent)
{
    setMaxLength(MaxTitleLength);
    connect(this, &QLineEdit::editingFinished, this, &DocTitleLineEdit::commitTitle);
}

DocTitleLineEdit::~DocTitleLineEdit() = default;

Document *DocTitleLineEdit::document() const
{
    return m_document.data();
}

void DocTitleLineEdit::setDocument(Document *document)
{
    if (document == m_document)
        return;
    // Without this the former document's renames would still overwrite the field.
    disconnect(m_titleConnection);
    m_document = document;
    if (document) {
        m_titleConnection = connect(document, &Document::titleChanged, this, &DocTitleLineEdit::showTitle);
        showTitle(document->title());
        setEnabled(true);
    } else {
        setTextSilently(QString());
        setCursorPosition(0);
        setEnabled(false);
    }
}

void DocTitleLineEdit::showTitle(const QString &title)
{
    setTextSilently(title);
    // A title longer than the field shows its beginning.
    setCursorPosition(0);
}

void DocTitleLineEdit::commitTitle()
{
    if (!m_document)
        return;
    const QString typed = text();
    // editingFinished also comes when the field merely loses focus; unchanged text must not cause
    // a save.
    if (typed == m_document->title())
        return;
    if (typed.isEmpty()) {
        // A project always has a title: an emptied field shows the one it has.
        showTitle(m_document->title());
        return;
    }
    m_document->setTitle(typed);
    IStorageHost *host = IStorageHost::instance();
    if (DocumentsStorage *storage = host ? host->documentsStorage() : nullptr)
        storage->saveDocumentMeta(m_document);
}
