#pragma once

#include "uilib/style/cpalette.h"

#include <functional>

class CButton;
class QAbstractSpinBox;
class ResizerOverlay;

// The editor's dark theme. It answers the application's ids (from 1000 up) and changes some of the
// library's roles; every id it does not answer falls through to the library's palette. A value built
// from another (colour 6 as colour 2 lighter, margins 1005 from metric 1010, the colour sets made of
// colours 0, 1000 and 1018) asks that other value again through the virtual operation, so a subclass
// that changes the inner value changes the outer one too.
//
// The styling operations give each kind of widget its look by style type: buttons and button faces
// (stylebuttons.cpp), windows, panels, labels, fields, sliders, bars and icons (stylewidgets.cpp). A
// style type they do not name gets the library's look unchanged. Every setter they call compares first,
// so styling a widget again changes nothing.
//
// The running program makes a KvStyle, never a plain Style. GUI thread only.
class Style : public Cpalette
{
public:
    explicit Style(QObject *parent = nullptr);
    ~Style() override;

    // Dialogs widen their content only while this answers true; the application object answers it
    // (it turns false while the export dialog asks whether to stop an export). Unset: always true.
    void setDialogFlagSource(std::function<bool()> source);
    bool dialogFlag() const;

    QString styleId() const override;
    QString styleName() const override;
    QString styleTitle() const override;
    bool isDark() const override;
    int metric(int role) const override;
    double opacity(int role) const override;
    QSize defaultSize(int role) const override;
    QMargins margins(int role) const override;
    QColor color(int role) const override;
    CStateColors stateColors(int role) const override;
    ArrowGeometry arrowGeometry(int type) const override;
    AnimationParams animationParams(int preset) const override;
    QString iconPath(int role) const override;

    void applyWindow(CWindow *window, int styleType) override;
    void applyPanel(CPanelDraw *panel, int styleType) override;
    void applyLabel(QLabel *label, int styleType) override;
    void applyDelimiter(QWidget *delimiter, int styleType) override;
    void applyButton(CButtonDraw *button, int styleType, const QString &iconName) override;
    void applyEditPanel(CPanelDraw *panel) override;
    void applyLineEdit(CLinEdit *edit, int styleType) override;
    void applyTextEdit(CTextEdit *edit, int styleType) override;
    void applySpinBox(CSpinBoxDraw *spinBox, int styleType) override;
    void applySlider(CSlider *slider, int styleType) override;
    void applyProgressBar(CProgressBar *progressBar, int styleType) override;
    void applyScrollView(QAbstractScrollArea *area, int styleType) override;
    void applyScrollBar(QWidget *scrollBar, int styleType) override;
    // The selection overlay of the crop editor (kind 1071): its whole look in one record. Other kinds
    // are left as they are.
    virtual void applyOverlay(ResizerOverlay *overlay, int styleType);

    // The style sheet of a QProgressBar of kind 1052 for an accent colour.
    static QString progressBarStyleSheet(const QColor &accent);
    // The style sheet of a plain scroll bar of kind 1068.
    QString scrollBarStyleSheet() const;

protected:
    // Gives the widget a drop shadow (centred, of that colour and blur), or updates the one it has; a
    // widget with another graphics effect keeps it.
    static void ensureDropShadow(QWidget *widget, const QColor &color, double blurRadius);
    // The trim handles of a time slider: a bubble that points at the slider.
    virtual void applyTrimHandle(CButton *handle, bool lower);

private:
    // Button families.
    void applyFramedButton(CButtonDraw *button, int styleType, const QString &iconName);
    void applyRoundButton(CButtonDraw *button, int styleType, const QString &iconName);
    void applyMessageOverlay(CButtonDraw *button, int styleType);
    void applyCloseButton(CButtonDraw *button, int styleType);
    void applyTabButton(CButtonDraw *button, int styleType, const QString &iconName);
    void applyTextButton(CButtonDraw *button, int styleType, const QString &iconName);
    void applyOutlinedButton(CButtonDraw *button, const QString &iconName);

    // Window, panel and field families.
    void applyDialog(CWindow *window);
    void applyToolbarPage(CPanelDraw *panel, int styleType);
    void applyTimeSlider(CSlider *slider, int styleType);

    std::function<bool()> m_dialogFlag;
};
