#pragma once

#include "widgets/editablelabel.h"

#include <QPointer>

class Document;

// The editable title of a project: shows the bound document's title and follows its renames; an
// edit that ends with another, non-empty text renames the project and writes only its meta data.
// Without a document the field is empty and disabled.
class DocTitleLineEdit : public EditableLabel
{
    Q_OBJECT

public:
    explicit DocTitleLineEdit(int styleType, QWidget *parent = nullptr);
    ~DocTitleLineEdit() override;

    void setDocument(Document *document);
    Document *document() const;

private:
    void commitTitle();
    void showTitle(const QString &title);

    // Not owned: a project deleted while shown leaves the field unbound.
    QPointer<Document> m_document;
    QMetaObject::Connection m_titleConnection;
};
