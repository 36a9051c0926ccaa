/*
 * Forwards QDoubleSpinBox's value changes as doubleValueChanged and offers a setter that emits
 * nothing.
 */
#include "uilib/edits/cdoublespin.h"

#include <QSignalBlocker>

#include <cmath>

CDoubleSpin::CDoubleSpin(int styleType, QWidget *parent)
    : CSpinBoxBase<QDoubleSpinBox>(styleType, parent)
{
    connect(this, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &CDoubleSpin::doubleValueChanged);
    applyStyle();
}

CDoubleSpin::~CDoubleSpin() = default;

void CDoubleSpin::setValueSilently(double value)
{
    const double current = this->value();
    // NaN on either side skips the shortcut, so setValue still runs.
    if (!std::isnan(value) && !std::isnan(current) && value == current)
        return;
    const QSignalBlocker blocker(this);
    setValue(value);
}
