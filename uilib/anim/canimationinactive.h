#pragma once

#include "uilib/anim/animationparams.h"

#include <QObject>
#include <QPointer>

class CAnimateionProp;
class QWidget;

// The animated disabled look of a widget: disabledProgress fades from 0 (enabled) to 1 (fully
// disabled), and opacity() is the factor painting multiplies colours, icons and text by. Widgets
// without a hover look (separator lines, labels, sliders) use it alone.
//
// Tracking level 0: the owner sets the state itself; 1: the object follows the widget's enabled state;
// 2 (CAnimationWidget): also hover and keyboard focus.
//
// Curves and the opacity drop come from the current theme and are read again by applyStyle() at every
// theme switch, except those a caller customised.
class CAnimationInactive : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double disabledProgress READ disabledProgress WRITE setDisabledProgress NOTIFY disabledProgressChanged)

public:
    CAnimationInactive(int trackingLevel, QObject *parent = nullptr);
    ~CAnimationInactive() override;

    void setWidget(QWidget *widget);
    QWidget *widget() const { return m_widget; }
    int trackingLevel() const { return m_trackingLevel; }

    void setDisabled(bool disabled, bool animated);
    bool isDisabled() const { return m_disabled; }

    double disabledProgress() const { return m_disabledProgress; }
    void setDisabledProgress(double progress);
    bool hasDisabledProgress() const;
    double opacity() const;

    void setDisabledAnimation(const AnimationParams &params);
    void setDisabledOpacityDrop(double drop);
    double disabledOpacityDrop() const { return m_opacityDrop; }

    CAnimateionProp *animator() const { return m_animator; }

    // Re-reads the theme's presets and opacity drop, keeping what a caller customised.
    virtual void applyStyle();

Q_SIGNALS:
    void disabledProgressChanged(double value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Stores a changed progress value, emits its signal through the meta-object and repaints.
    bool storeProgress(double &field, double value);
    void repaintWidget();

private:
    int m_trackingLevel = 0;
    QPointer<QWidget> m_widget;
    CAnimateionProp *m_animator = nullptr;
    bool m_disabledAnimationCustomised = false;
    bool m_disabled = false;
    bool m_opacityDropCustomised = false;
    double m_opacityDrop = 0.0;
    double m_disabledProgress = 0.0;
};
