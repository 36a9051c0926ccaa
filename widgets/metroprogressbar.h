#pragma once

#include "uilib/progress/cprogressbar.h"
#include "widgets/ithemeddotbar.h"

#include <QColor>

#include <functional>
#include <memory>

// The progress dialog's bar: a value is painted as an ordinary progress bar (the theme's style
// sheet); with minimum equal to maximum five small dots sweep across it instead, each starting a
// quarter second after the one before, every 3.5 s.
//
// The repaint timer runs only while the bar is indeterminate and shown: the first paint with a
// range starts it, the first paint with a value or hiding the bar stops it. GUI thread only.
class MetroProgressBar : public CProgressBar, public IThemedDotBar
{
    Q_OBJECT

public:
    // Milliseconds from a monotonic clock.
    using Clock = std::function<qint64()>;

    MetroProgressBar(int styleType, QWidget *parent = nullptr);
    ~MetroProgressBar() override;

    void setDotColor(const QColor &color) override;
    QColor dotColor() const;
    // Replaces the time source (tests drive it by hand). The default is a steady clock.
    void setClock(Clock clock);
    // True while the dots are animating (the repaint timer runs).
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    class Private;
    void paintDots();

    std::unique_ptr<Private> d;
};
