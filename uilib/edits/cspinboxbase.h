/*
 * Routes the events of a Qt spin box through the library: painting is replaced by the panel and
 * arrows of CSpinBoxDraw, while focus, key and mouse events end in pure virtual notifications that
 * a subclass implements. Sizes flow from resizeEvent to the drawing part, and geometryChanged()
 * turns the panel's insets into contents margins of the line edit. m_buttonPressed carries an
 * arrow press over to the release that ends it.
 */
#pragma once

#include "uilib/anim/canimationwidget.h"
#include "uilib/draw/cspinboxdraw.h"
#include "uilib/events/ceventfocus1.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/style/cdrawable.h"
#include "uilib/style/cpalette.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QMouseEvent>
#include <QStyleOptionSpinBox>

// What the integer and the floating spin box share: a themed frame with the library's arrows, and
// keys, arrow presses and focus changes turned into notifications, so that a form can step to the
// previous or next field with the cursor keys and react to Enter and Escape. Qt's moc cannot see a
// template, so each subclass turns the notifications into its own signals.
template<class B> class CSpinBoxBase : public B, public CSpinBoxDraw, public CDrawable, public CEventFocus1
{
public:
    CSpinBoxBase(int styleType, QWidget *parent)
        : B(parent)
        , CSpinBoxDraw(this)
        , CDrawable(styleType)
        , CEventFocus1(this)
        , m_animation(new CAnimationWidget(2, this))
    {
        m_animation->setWidget(this);
        // The edit's own frame spacing would move the digits away from where the panel expects them.
        B::lineEdit()->setTextMargins(-2, -2, -2, -1);
    }

    using B::minimumSizeHint;
    using B::setVisible;
    using B::sizeHint;

    // Several keys may be given; an empty list switches the jump off.
    void setPrevWidgetKeys(const QList<int> &keys) { m_prevKeys = keys; }
    void setNextWidgetKeys(const QList<int> &keys) { m_nextKeys = keys; }
    QList<int> prevWidgetKeys() const { return m_prevKeys; }
    QList<int> nextWidgetKeys() const { return m_nextKeys; }
    bool isButtonPressed() const { return m_buttonPressed; }
    CAnimationWidget *stateAnimation() const { return m_animation; }
    QLineEdit *edit() const { return B::lineEdit(); }

    void applyStyle() override
    {
        if (!hasStyleType())
            return;
        if (Cpalette *palette = Cpalette::current())
            palette->applySpinBox(this, styleType());
    }

    // Each side adds up three widths: padding 8, border 1 and margin 2 on the left inset the edit
    // by 11. updateGeometry() then makes a surrounding layout ask for the size hints again.
    void geometryChanged() override
    {
        CSpinBoxDraw::geometryChanged();
        const QMargins p = padding(), b = borderWidths(), m = margins();
        B::lineEdit()->setContentsMargins(p.left() + b.left() + m.left(), p.top() + b.top() + m.top(),
                                          p.right() + b.right() + m.right(), p.bottom() + b.bottom() + m.bottom());
        B::updateGeometry();
    }

protected:
    // These run synchronously inside the event handlers below, and mousePressEvent still uses the
    // object after its notification, so an implementation must not delete the spin box on the
    // spot.
    virtual void notifyEnterPressed() = 0;
    virtual void notifyEscPressed() = 0;
    virtual void notifyPrevWidgetRequested() = 0;
    virtual void notifyNextWidgetRequested() = 0;
    virtual void notifyButtonPressed() = 0;
    virtual void notifyButtonReleased() = 0;
    virtual void notifyFocused(Qt::FocusReason reason) = 0;
    virtual void notifyFocusLost() = 0;

    bool event(QEvent *event) override
    {
        // Qt handles the focus change first, so a receiver sees its result.
        const bool handled = B::event(event);
        if (event->type() == QEvent::FocusIn)
            notifyFocused(static_cast<QFocusEvent *>(event)->reason());
        else if (event->type() == QEvent::FocusOut)
            notifyFocusLost();
        return handled;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            notifyEnterPressed();
            return;
        }
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            notifyEscPressed();
            return;
        }
        QLineEdit *line = B::lineEdit();
        // The jump needs the cursor at the edge of the text: with 125 in the field and the cursor
        // after the 2, Right falls through to B and moves to the end, and the next Right asks for
        // the next widget. An empty field is at both edges at once.
        if (m_prevKeys.contains(key) && line->cursorPosition() == 0) {
            event->accept();
            notifyPrevWidgetRequested();
            return;
        }
        if (m_nextKeys.contains(key) && line->cursorPosition() == line->text().length()) {
            event->accept();
            notifyNextWidgetRequested();
            return;
        }
        B::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && B::buttonSymbols() != QAbstractSpinBox::NoButtons) {
            // An arrow that cannot step gives no notification, such as up at the maximum without
            // wrapping. The notification comes before B handles the press, so the value has not
            // stepped yet.
            const auto steps = B::stepEnabled();
            if (steps != QAbstractSpinBox::StepNone && pressesEnabledStep(event->pos(), steps)) {
                m_buttonPressed = true;
                notifyButtonPressed();
            }
        }
        B::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        B::mouseReleaseEvent(event);
        // The release position does not matter, so a press that slid off the arrow still gets its
        // release notification.
        if (!m_buttonPressed)
            return;
        m_buttonPressed = false;
        notifyButtonReleased();
    }

    void paintEvent(QPaintEvent *) override
    {
        // B's paintEvent is not called; the line edit is a child widget and paints its text
        // itself.
        CPaintContext context(this);
        CSpinBoxDraw::paint(context, m_animation);
        QStyleOptionSpinBox option;
        B::initStyleOption(&option);
        paintArrows(context, &option);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        setPaintSize(B::size());
        B::resizeEvent(event);
    }

private:
    bool pressesEnabledStep(const QPoint &pos, QAbstractSpinBox::StepEnabled steps) const
    {
        // A fresh option makes the arrow rectangles follow the current size and button symbols.
        QStyleOptionSpinBox option;
        B::initStyleOption(&option);
        QStyle *style = B::style();
        const QRect up = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
        const QRect down = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, this);
        return (up.contains(pos) && (steps & QAbstractSpinBox::StepUpEnabled)) ||
               (down.contains(pos) && (steps & QAbstractSpinBox::StepDownEnabled));
    }

    CAnimationWidget *m_animation = nullptr;
    QList<int> m_prevKeys{Qt::Key_Left};
    QList<int> m_nextKeys{Qt::Key_Right};
    bool m_buttonPressed = false;
};
