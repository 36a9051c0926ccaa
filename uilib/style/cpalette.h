#pragma once

#include "uilib/anim/animationparams.h"
#include "uilib/paint/arrowgeometry.h"
#include "uilib/paint/cstatecolors.h"

#include <QColor>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QString>

class CButtonDraw;
class CIcon;
class CLinEdit;
class CPanelDraw;
class CProgressBar;
class CShadowInner;
class CSlider;
class CSpinBoxDraw;
class CTextEdit;
class CWindow;
class QAbstractScrollArea;
class QLabel;
class QWidget;

// The library's theme, the light default: every look-and-feel question by number (metrics,
// opacities, sizes, margins, colours, colour sets, arrow glyphs, animation presets, icon names, style sheets) and one
// apply operation per kind of styled widget. It keeps no state: every answer is computed on each call,
// and a role that answers "as role n" asks its own virtual again, so a subclass that overrides role n
// changes both. Library roles run from 0, the application's from 1000.
//
// The apply operations of the drawing mixins and controls (windows, panels, buttons, edits, spin
// boxes, sliders, scroll bars, inner shadows) are hooks: their classes come with their own changes,
// which fill these operations in from the tables below.
class Cpalette : public QObject
{
public:
    explicit Cpalette(QObject *parent = nullptr);
    ~Cpalette() override;

    // The current theme of the application's style registry (a plain Cpalette when none is set).
    static Cpalette *current();

    virtual QString styleId() const;
    virtual QString styleName() const;
    virtual QString styleTitle() const;
    virtual bool isDark() const;
    virtual int metric(int role) const;
    virtual double opacity(int role) const;
    virtual QSize defaultSize(int role) const;
    virtual QMargins margins(int role) const;
    virtual QColor color(int role) const;
    virtual CStateColors stateColors(int role) const;
    virtual ArrowGeometry arrowGeometry(int type) const;
    // Preset 0 the disabled fade, 1 hover, 2 press, 3 check; unknown presets answer the empty value.
    virtual AnimationParams animationParams(int preset) const;
    virtual QString iconPath(int role) const;

    virtual void applyWindow(CWindow *window, int styleType);
    virtual void applyPanel(CPanelDraw *panel, int styleType);
    virtual void applyLabel(QLabel *label, int styleType);
    virtual void applyDelimiter(QWidget *delimiter, int styleType);
    virtual void applyButton(CButtonDraw *button, int styleType, const QString &iconName);
    virtual void applyEditPanel(CPanelDraw *panel);
    virtual void applyLineEdit(CLinEdit *edit, int styleType);
    virtual void applyTextEdit(CTextEdit *edit, int styleType);
    virtual void applySpinBox(CSpinBoxDraw *spinBox, int styleType);
    virtual void applySlider(CSlider *slider, int styleType);
    virtual void applyProgressBar(CProgressBar *progressBar, int styleType);
    virtual void applyScrollArea(QWidget *scrollArea, int styleType);
    // Scroll areas and list views of the library; nothing in this theme.
    virtual void applyScrollView(QAbstractScrollArea *area, int styleType);
    virtual void applyScrollBar(QWidget *scrollBar, int styleType);
    virtual void applyStyleSheet(QWidget *widget, int kind);
    virtual QString styleSheet(int kind) const;
    virtual void applyInnerShadow(CShadowInner *shadow, int styleType);
    virtual void applyToggleIcons(CIcon *icon);

    // Colour 17 on a dark theme, else colour 16.
    QColor textColor() const;
    // The text colour at opacity 1.
    QColor fadedTextColor() const;
    // Colour 17 on a dark background, else colour 16; an invalid or transparent background is dark
    // when the theme is.
    QColor textColorOn(const QColor &background) const;
    QColor hoverOverlayColor(const QColor &background = QColor()) const;
    QColor pressedOverlayColor(const QColor &background = QColor()) const;

private:
    // The button styles by family.
    void applyFilledButton(CButtonDraw *button);
    void applyIconButton(CButtonDraw *button);
    void applyToggleButton(CButtonDraw *button, int styleType, const QString &iconName);
    void applyMenuItem(CButtonDraw *button, bool submenu);
    void applyComboBox(CButtonDraw *button);
    void applyComboItem(CButtonDraw *button);
    void applyTitleBarButton(CButtonDraw *button, bool closeButton);
    void applyGreyButton(CButtonDraw *button);

    bool isDarkBackground(const QColor &background) const;
};
