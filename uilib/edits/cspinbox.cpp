/*
 * Forwards QSpinBox's value changes as intValueChanged and applies the theme on construction.
 */
#include "uilib/edits/cspinbox.h"

#include <QSignalBlocker>

CSpinBox::CSpinBox(int styleType, QWidget *parent)
    : CSpinBoxBase<QSpinBox>(styleType, parent)
{
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, &CSpinBox::intValueChanged);
    applyStyle();
}

CSpinBox::~CSpinBox() = default;

void CSpinBox::setValueSilently(int value)
{
    if (value == this->value())
        return;
    // Silences valueChanged and intValueChanged alike, as both come from this object.
    const QSignalBlocker blocker(this);
    setValue(value);
}
