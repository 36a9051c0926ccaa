#pragma once

#include "document/docclip.h"
#include "uilib/widgets/cbutton.h"

// The toolbar and tile button that opens the duration popup for the scene it is bound to. Checking
// it opens the one popup; the popup sends the chosen length through the button's request signal.
class DurationPopupButton : public CButton
{
    Q_OBJECT

public:
    DurationPopupButton(int styleType, const char *iconName, QWidget *parent = nullptr);
    ~DurationPopupButton() override;

    void setClip(const DocClipPtr &clip);
    DocClipPtr clip() const { return m_clip; }

signals:
    void changeClipPropertyRequest(const QString &clipUuid, const QString &property, const QVariant &value);

private:
    DocClipPtr m_clip;
};
