/*
 * Gives the shared spin box template an integer form with real Qt signals. Qt's meta-object
 * compiler does not support class templates, so the signals are declared in this concrete class,
 * and the notify overrides turn the base's virtual hooks into them.
 */
#pragma once

#include "uilib/edits/cspinboxbase.h"

#include <QSpinBox>

// The library's integer spin box.
class CSpinBox : public CSpinBoxBase<QSpinBox>
{
    Q_OBJECT

public:
    explicit CSpinBox(int styleType = -1, QWidget *parent = nullptr);
    ~CSpinBox() override;

    // Changes the value without any signal; the current value does nothing.
    void setValueSilently(int value);

signals:
    void enterPressed();
    void escPressed();
    void prevWidgetRequested();
    void nextWidgetRequested();
    void buttonPressed();
    void buttonReleased();
    void focused(Qt::FocusReason reason);
    void focusLost();
    // Connected to QSpinBox::valueChanged in the constructor, unlike the signals above, which come
    // from the overrides below.
    void intValueChanged(int value);

protected:
    void notifyEnterPressed() override { emit enterPressed(); }
    void notifyEscPressed() override { emit escPressed(); }
    void notifyPrevWidgetRequested() override { emit prevWidgetRequested(); }
    void notifyNextWidgetRequested() override { emit nextWidgetRequested(); }
    void notifyButtonPressed() override { emit buttonPressed(); }
    void notifyButtonReleased() override { emit buttonReleased(); }
    void notifyFocused(Qt::FocusReason reason) override { emit focused(reason); }
    void notifyFocusLost() override { emit focusLost(); }
};
