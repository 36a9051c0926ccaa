#pragma once

#include <QObject>

class CAnimateionProp;

// The animated values of the timeline page: how far a drop target is active, how far the page is
// blurred behind a property page, and a slider hover value. Each is a Qt property that the
// controller's animator drives between the theme's start and end values; the page follows the change
// signals. A property set to a value Qt's fuzzy comparison calls equal to the old one signals nothing.
// GUI thread only.
class SimpleTimelineAnimationController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double dndActivateProgress READ dndActivateProgress WRITE setDndActivateProgress NOTIFY
                   dndActivateProgressChanged)
    Q_PROPERTY(double blurProgress READ blurProgress WRITE setBlurProgress NOTIFY blurProgressChanged)
    Q_PROPERTY(double sliderHoverProgress READ sliderHoverProgress WRITE setSliderHoverProgress NOTIFY
                   sliderHoverProgressChanged)

public:
    explicit SimpleTimelineAnimationController(QObject *parent = nullptr);
    ~SimpleTimelineAnimationController() override;

    double dndActivateProgress() const { return m_dndActivateProgress; }
    void setDndActivateProgress(double value);
    double blurProgress() const { return m_blurProgress; }
    void setBlurProgress(double value);
    double sliderHoverProgress() const { return m_sliderHoverProgress; }
    void setSliderHoverProgress(double value);

    // Animated moves to the end (on) or back to the start (off); a move against a running one turns
    // it round where it is.
    void setDndActive(bool on);
    void setBlurred(bool on);

    // Registers the three properties with the animator (or updates them) from the current theme.
    void updateStyle();

    CAnimateionProp *animator() const { return m_animator; }

signals:
    void dndActivateProgressChanged(double value);
    void blurProgressChanged(double value);
    void sliderHoverProgressChanged(double value);

private:
    CAnimateionProp *m_animator = nullptr;
    double m_dndActivateProgress = 0;
    double m_blurProgress = 0;
    double m_sliderHoverProgress = 0;
};
