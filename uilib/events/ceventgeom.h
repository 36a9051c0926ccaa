#pragma once

#include <QObject>
#include <QRect>

class QWidget;

// Reports where a widget is, in one of three frames: 0 its geometry in its parent, 1 its rectangle
// within its window, 2 its rectangle on the screen. It also reports visibility and parent changes.
// With frames 1 and 2 it watches the window too, since moving the window moves the widget on screen.
// Nothing is reported at construction; the first geometry check reports the geometry.
class CEventGeom : public QObject
{
    Q_OBJECT

public:
    enum Frame { InParent = 0, InWindow = 1, OnScreen = 2 };

    // The widget is also the parent.
    CEventGeom(QWidget *widget, int frame);
    ~CEventGeom() override;

    QWidget *widget() const { return m_widget; }

Q_SIGNALS:
    void visibilityChanged(bool value);
    void geometryChanged(QRect value);
    void windowGeometryChanged(QRect value);
    void screenGeometryChanged(QRect value);
    void parentWidgetChanged(QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();
    void checkVisibility();
    void checkParent();
    void checkGeometry();

    int m_frame = InParent;
    QWidget *m_widget = nullptr;
    QObject *m_window = nullptr;
    QWidget *m_lastParent = nullptr;
    bool m_lastVisible = false;
    QRect m_lastGeometry;
    QRect m_lastWindowRect;
    QRect m_lastScreenRect;
};
