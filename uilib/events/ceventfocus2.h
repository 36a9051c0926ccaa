#pragma once

#include <QObject>
#include <QPointer>

class CEventMouse;
class QWidget;

// While its widget has keyboard focus, watches every mouse press of the application and clears the
// focus when a press lands outside the widget. A child of the widget.
class CEventFocus2 : public QObject
{
    Q_OBJECT

public:
    explicit CEventFocus2(QWidget *widget);
    ~CEventFocus2() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onPressed(const QPoint &devicePosition);

    QPointer<QWidget> m_widget;
    QPointer<CEventMouse> m_mouse;
};
