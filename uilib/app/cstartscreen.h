#pragma once

#include <QSplashScreen>

#include <memory>

// The splash shown while the application starts: the picture, a "Loading" line whose dots grow and
// shrink, and the version. It stays at least the minimum time, then hands over to the main window
// (closing once that window is on screen) or closes itself.
class CStartScreen : public QSplashScreen
{
    Q_OBJECT

public:
    CStartScreen(const QRect &target, const QPixmap &picture, const QString &version, int minimumDisplayMs, int tickMs,
                 int dotsMin, int dotsMax, bool finishOnMainWindow, QPoint loadingOffset, QPoint versionOffset,
                 const QColor &loadingColor, const QColor &versionColor, bool versionOnLeft);
    ~CStartScreen() override;

    // Ends the start screen on the window once the minimum time has passed; before that the tick does.
    void finishOn(QWidget *window);

    QString loadingText() const;
    QRect loadingRect() const;
    QString versionText() const;
    QRect versionRect() const;
    bool isMinimumTimeReached() const;

Q_SIGNALS:
    // After each step of the dots, once the splash has been repainted.
    void ticked();

protected:
    void drawContents(QPainter *painter) override;

private:
    class Private;
    void tick();
    void handOver(QWidget *window);

    std::unique_ptr<Private> d;
};
