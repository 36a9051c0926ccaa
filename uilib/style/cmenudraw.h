#pragma once

#include <QObject>

// Watches a widget and themes every context menu that Qt creates as its child: the menu gets no
// native drop shadow (the library draws its own) and the palette's menu style sheet for the stored
// style type. The watched widget is the parent, so the object dies with it.
class CMenuDraw : public QObject
{
public:
    CMenuDraw(QWidget *widget, int styleType);

    int styleType() const { return m_styleType; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_styleType = -1;
};
