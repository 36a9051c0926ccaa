#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// The bar along the bottom of the splash: a rounded yellow-orange strip whose highlight sweeps from
// left to right once every two seconds, for as long as the splash is up.
class SplashProgressBar : public QWidget
{
public:
    explicit SplashProgressBar(QWidget *parent = nullptr);
    ~SplashProgressBar() override;

    // Runs from 0 to 1 in 2 s, looping; each step repaints the bar once the splash connects it.
    QVariantAnimation &animation() { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_firstColor = QColor(0xFF, 0xEA, 0x00);
    QColor m_secondColor = QColor(0xFF, 0xA1, 0x35);
    QVariantAnimation m_animation;
};
