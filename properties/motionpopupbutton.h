#pragma once

#include "document/docclip.h"
#include "uilib/widgets/cbutton.h"

#include <QPointer>

class Document;

// The toolbar and tile button that opens the motion popup for the scene it is bound to. Checking it
// opens the one popup; the popup sends the chosen motion through the button's request signal.
class MotionPopupButton : public CButton
{
    Q_OBJECT

public:
    MotionPopupButton(int styleType, const char *iconName, QWidget *parent = nullptr);
    ~MotionPopupButton() override;

    void setClip(Document *document, const DocClipPtr &clip);
    DocClipPtr clip() const { return m_clip; }
    // The library uuid of the scene's motion effect; the "No effect" uuid when the scene names none or
    // names an effect clip the document no longer holds; empty without a scene or a live document.
    QString currentMotionEffect() const;

signals:
    void changeClipPropertyRequest(const QString &clipUuid, const QString &property, const QVariant &value);

private:
    QPointer<Document> m_document;
    DocClipPtr m_clip;
};
