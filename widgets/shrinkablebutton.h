#pragma once

#include "uilib/widgets/cbutton.h"

#include <QList>
#include <QString>

// A toolbar button that gives up its text when its toolbar runs out of room: shrunk, it shows only
// its icon and its text becomes the tooltip. GUI thread only.
class ShrinkableButton : public CButton
{
    Q_OBJECT

public:
    ShrinkableButton(int styleType, const QString &iconName, QWidget *parent = nullptr);
    ~ShrinkableButton() override;

    // The text shown while not shrunk; call updateText to show it.
    void setFullText(const QString &text);
    QString fullText() const { return m_text; }
    // The button's content width with its text, measured in its font.
    int fullWidth() const { return m_fullWidth; }
    bool isShrunk() const { return m_shrunk; }
    void setShrunk(bool shrunk) { m_shrunk = shrunk; }
    // Shrunk: no text, the text as tooltip; else the text and no tooltip.
    void updateText();

    // Shrinks the buttons front to back while the toolbar is narrower than it asks for, and grows them
    // back to front once it has room for a button's whole text again.
    static void fitIntoToolbar(QWidget *toolbar, const QList<ShrinkableButton *> &buttons);

private:
    bool m_shrunk = false;
    int m_fullWidth = 0;
    QString m_text;
};
