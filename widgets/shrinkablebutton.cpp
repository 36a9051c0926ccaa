#include "widgets/shrinkablebutton.h"

#include "uilib/helpers/uihelpers.h"

#include <QFontMetrics>

ShrinkableButton::ShrinkableButton(int styleType, const QString &iconName, QWidget *parent)
    : CButton(styleType, iconName, parent)
{
}

ShrinkableButton::~ShrinkableButton() = default;

void ShrinkableButton::setFullText(const QString &text)
{
    m_text = text;
    // What the text adds to the button: the room the toolbar must have to take it back.
    m_fullWidth = QFontMetrics(font()).horizontalAdvance(text);
}

void ShrinkableButton::updateText()
{
    if (m_shrunk) {
        setText(QString());
        setToolTip(m_text);
    } else {
        setText(m_text);
        setToolTip(QString());
    }
}

void ShrinkableButton::fitIntoToolbar(QWidget *toolbar, const QList<ShrinkableButton *> &buttons)
{
    if (!toolbar)
        return;
    // The toolbar asks its parent for no more than its row with every text given up: a window widened
    // while the texts showed may be narrowed again.
    int texts = 0;
    for (ShrinkableButton *button : buttons) {
        if (button->isVisibleTo(button->window()) && !button->isShrunk())
            texts += button->fullWidth();
    }
    toolbar->setMinimumWidth(qMax(0, toolbar->minimumSizeHint().width() - texts));
    for (ShrinkableButton *button : buttons) {
        if (!button->isVisibleTo(button->window()) || button->isShrunk())
            continue;
        if (toolbar->width() < toolbar->sizeHint().width()) {
            button->setShrunk(true);
            button->updateText();
            invalidateLayoutsRecursively(toolbar);
        }
    }
    for (auto it = buttons.crbegin(); it != buttons.crend(); ++it) {
        ShrinkableButton *button = *it;
        if (!button->isVisibleTo(button->window()) || !button->isShrunk())
            continue;
        if (toolbar->width() >= button->fullWidth() + toolbar->sizeHint().width()) {
            button->setShrunk(false);
            button->updateText();
            invalidateLayoutsRecursively(toolbar);
        }
    }
}
