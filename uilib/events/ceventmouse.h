#pragma once

#include <QObject>
#include <QPoint>

// Reports the mouse input of the whole application, whichever widget it goes to: presses of the left,
// right and middle buttons and moves, at their global position in device pixels (the screen's own
// pixels). A press that completes a double click is not reported, nor are other buttons; a move to
// the position reported last is reported once.
//
// All instances share one application-wide event filter that exists while at least one instance does.
// GUI thread only: instances made on another thread stay silent.
class CEventMouse : public QObject
{
    Q_OBJECT

public:
    explicit CEventMouse(QObject *parent = nullptr);
    ~CEventMouse() override;

Q_SIGNALS:
    void mouseMoved(QPoint rawGlobal1xPos);
    void mousePressed(QPoint rawGlobal1xPos, Qt::MouseButton button);

private:
    friend class CEventMouseFilter;
};
