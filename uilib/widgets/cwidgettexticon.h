/*
 * Declares the widget with its lazily filled size hints; the using declarations take font handling
 * from QWidget and merge both sets of setVisible().
 */
#pragma once

#include "uilib/draw/cbuttondraw.h"
#include "uilib/style/cdrawable.h"
#include "uilib/widgets/cwidgetbase.h"

class CAnimationWidget;

// A button face without a button: icon and texts styled like buttons, taking no input.
class CWidgetTextIcon : public CWidgetBase, public CButtonDraw, public CDrawable
{
    Q_OBJECT

public:
    // With skipStyle the caller applies the style later, which lets a derived class reach its own
    // applyStyle().
    CWidgetTextIcon(int styleType, const QString &iconName, QWidget *parent = nullptr, bool skipStyle = false);
    ~CWidgetTextIcon() override;

    using CAnimationShow2::setVisible;
    using QWidget::font;
    using QWidget::setFont;
    using QWidget::setVisible;

    // Virtual, so a subclass can change what paintEvent() draws while the context is still set up
    // there.
    virtual void paint(CPaintContext &context);
    CAnimationWidget *stateAnimation() const { return m_animation; }

    void applyStyle() override;
    void contentChanged(const QVariant &value) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Mutable because the const sizeHint() fills it on first use; QSize(-1, -1) means not computed
    // yet.
    mutable QSize m_sizeHint = QSize(-1, -1);
    mutable QSize m_minimumSizeHint = QSize(-1, -1);
    CAnimationWidget *m_animation = nullptr;
};
