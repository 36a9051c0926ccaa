#pragma once

#include "uilib/draw/cbuttondraw.h"
#include "uilib/style/cdrawable.h"
#include "uilib/widgets/cwidgetbase.h"

#include <QPointer>

class CAnimationWidget;
class CButtonGroup;
class CPaintContext;

// The library's one button: push, toggle, radio-like group member, icon button. Its look comes from
// the button drawing part set by the palette for its style type; its interaction state drives a state
// animation. Clicks and toggles are reported on the next turn of the event loop, never from inside
// the mouse handler, so a receiver may delete or re-layout the button safely.
class CButton : public CWidgetBase, public CButtonDraw, public CDrawable
{
    Q_OBJECT

public:
    CButton(int styleType, const QString &iconName, QWidget *parent = nullptr, bool skipStyle = false);
    CButton(int styleType, QWidget *parent, bool skipStyle = false);
    explicit CButton(QWidget *parent = nullptr);
    ~CButton() override;

    // Both bases answer to these names; the widget's meaning is the one callers want.
    using CAnimationShow2::setVisible;
    using QWidget::font;
    using QWidget::setFont;
    using QWidget::setVisible;

    virtual void paint(CPaintContext &context);

    bool isChecked() const { return m_checkable && m_checked; }
    bool isCheckable() const { return m_checkable; }
    bool isPressed() const { return m_pressedLook; }
    bool isHovered() const { return m_hovered; }

    // What a completed click of the left button does (the keyboard's way to press it): nothing when
    // disabled or when a press would be refused; clicked and toggled come on the next turn as well.
    void click();

    void setCheckable(bool checkable);
    void setChecked(bool checked);
    void setCheckedNotify(bool checked);
    void setExclusive(bool exclusive) { m_exclusive = exclusive; }
    void setClickSignalling(bool on) { m_clickSignalling = on; }
    void setPressableWhenChecked(bool on) { setClickSignalling(on); }
    void setHoldPressed(bool hold) { m_holdPressed = hold; }
    void setFocusHover(int mode);
    void setButtonGroup(CButtonGroup *group);
    CButtonGroup *buttonGroup() const;
    CAnimationWidget *stateAnimation() const { return m_animation; }

    void applyStyle() override;
    void contentChanged(const QVariant &value) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();
    void toggled(bool checked);
    void hovered();
    void leaved();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class FocusProxyFilter;

    void refreshState();
    void trackHover(bool hovered);
    void setPressedLook(bool pressed);
    void scheduleClicked();
    void tellGroup(bool checked, bool signalsWereBlocked);
    bool handlePress(QEvent *event);
    void handleRelease();
    void completeClick();
    bool handleMove();
    void handleWindowBlocked();
    bool handleToolTip(QEvent *event);

    mutable QSize m_sizeHint = QSize(-1, -1);
    mutable QSize m_minimumSizeHint = QSize(-1, -1);
    bool m_checkable = false;
    bool m_exclusive = false;
    bool m_clickSignalling = false;
    bool m_checked = false;
    bool m_pressArmed = false;
    bool m_pressedLook = false;
    bool m_hovered = false;
    bool m_holdPressed = false;
    bool m_windowBlocked = false;
    int m_focusHover = 0;
    CAnimationWidget *m_animation = nullptr;
    QPointer<CButtonGroup> m_group;
};

// A transparent picture of a button-like widget at its device pixel ratio, for drag images.
QPixmap renderButtonPixmap(QWidget *button);
