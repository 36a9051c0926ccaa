#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractScrollArea;
class QWidget;

// Keeps the hover look right while a view scrolls under a still mouse: Qt sends enter and leave only
// when the mouse moves, so after a scroll (or a layout change) the widget that left the cursor gets a
// leave and the one that came under it an enter, along their parent chains below the common parent.
// A child of the scroll area.
class CEventScroll : public QObject
{
    Q_OBJECT

public:
    explicit CEventScroll(QAbstractScrollArea *area);
    ~CEventScroll() override;

    QWidget *hoveredWidget() const { return m_hovered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *widgetAt(const QPoint &globalPos) const;
    QWidget *chainTop() const;
    QList<QWidget *> chainOf(QWidget *widget) const;
    void resynchronise();

    QPointer<QAbstractScrollArea> m_area;
    QPointer<QWidget> m_hovered;
    QTimer m_timer;
};
