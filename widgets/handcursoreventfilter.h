#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Gives a widget the open hand while the pointer rests on it and the closed hand while its owner says
// a drag with it runs. The cursor is set on the widget's window, so it stays while the drag leaves the
// widget; a filter that never set a cursor never unsets one. GUI thread only.
class HandCursorEventFilter : public QObject
{
public:
    // Parents itself to the widget and watches its hover events (the widget needs Qt::WA_Hover).
    explicit HandCursorEventFilter(QWidget *watched);

    // The owner switches it on when a drag with the widget starts and off when it ends.
    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshCursor();

    QPointer<QWidget> m_watched;
    bool m_active = false;
    bool m_cursorSet = false;
};
