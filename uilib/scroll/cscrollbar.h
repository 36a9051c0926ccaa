#pragma once

#include "uilib/style/cdrawable.h"

#include <QPointer>
#include <QScrollBar>

class QAbstractScrollArea;

// A themed scroll bar that can stand anywhere and drive a scroll area in place of the area's own bar
// of the same orientation, which it switches off and mirrors. Its mode decides what it does while
// nothing can scroll: 0 stays as it is, 1 hides, 2 stays but paints nothing.
class CScrollBar : public QScrollBar, public CDrawable
{
    Q_OBJECT

public:
    enum Mode { AlwaysVisible = 0, HiddenWhenUnavailable = 1, EmptyWhenUnavailable = 2 };

    CScrollBar(int styleType, QAbstractScrollArea *area, Qt::Orientation orientation, int mode,
               QWidget *parent = nullptr, bool skipStyle = false);
    CScrollBar(int styleType, Qt::Orientation orientation, int mode, QWidget *parent = nullptr, bool skipStyle = false);
    ~CScrollBar() override;

    bool isScrollAvailable() const { return maximum() != minimum(); }
    int mode() const { return m_mode; }
    // The area's own bar that this one mirrors; null when unbound or when that bar is gone.
    QScrollBar *areaBar() const { return m_areaBar; }

    void applyStyle() override;

signals:
    void scrollAvailableChanged(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateAvailability();
    void bindTo(QAbstractScrollArea *area);
    void copyFromAreaBar();

    QPointer<QScrollBar> m_areaBar;
    int m_mode = AlwaysVisible;
};
