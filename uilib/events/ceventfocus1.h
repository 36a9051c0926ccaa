#pragma once

#include <QPointer>

class CEventFocus2;
class QWidget;

// Mixin of the library's edit controls: optionally clears the control's keyboard focus when the user
// clicks anywhere outside it (editable labels switch this on).
class CEventFocus1
{
public:
    explicit CEventFocus1(QWidget *widget);
    virtual ~CEventFocus1();

    void setClearFocusOnClickOutside(bool clear);
    bool clearsFocusOnClickOutside() const { return !m_focus2.isNull(); }

private:
    QPointer<QWidget> m_widget;
    QPointer<CEventFocus2> m_focus2;
};
