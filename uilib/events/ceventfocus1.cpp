/*
 * Switches the clearing on by creating a CEventFocus2 and installing it as the control's event
 * filter, and off by deleting it; the guarded pointer doubles as the on/off state.
 */
#include "uilib/events/ceventfocus1.h"

#include "uilib/events/ceventfocus2.h"

#include <QWidget>

CEventFocus1::CEventFocus1(QWidget *widget)
    : m_widget(widget)
{
}

CEventFocus1::~CEventFocus1() = default;

void CEventFocus1::setClearFocusOnClickOutside(bool clear)
{
    if (clear == clearsFocusOnClickOutside())
        return;
    if (clear) {
        if (!m_widget)
            return;
        m_focus2 = new CEventFocus2(m_widget);
        m_widget->installEventFilter(m_focus2);
    } else {
        delete m_focus2.data();
    }
}
