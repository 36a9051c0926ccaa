#pragma once

#include "foundation/time.h"
#include "uilib/widgets/cwidgettext.h"

// The value text to the right of a property slider: an integer with an optional suffix ("150%") or
// a time. Always at least as wide as "+999%", so the slider does not jump while the value changes.
class PropertyValueLabel : public CWidgetText
{
    Q_OBJECT

public:
    explicit PropertyValueLabel(QWidget *parent = nullptr);
    ~PropertyValueLabel() override;

    QString suffix() const { return m_suffix; }
    // A label that shows an integer shows it again with the new suffix.
    void setSuffix(const QString &suffix);
    void setValue(int value);
    void setTime(const Time &time);

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateMinimumWidth();

    QString m_suffix;
    int m_lastValue = 0;
    bool m_showsValue = false;
};
