#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

class CAnimationProgress;
class CBorder;
class CPlatformIntegration;
class QWidget;
class QWindow;

// The soft drop shadow of a frameless window: a separate translucent, click-through tool window that
// lies around the window, extending the border's shadow size on every side. Its picture is the
// window's outline blurred by the shadow size, moved down by the shadow offset, coloured with the
// shadow colour and cut away inside the outline, so the window shows through. The blur is costly: the
// picture is made again only when the size, the device pixel ratio, the shape or the colour change, or
// when the shadow is shown again without one; a move only moves the shadow window, a fade only changes
// its opacity. It fades in over 250 ms when the window is shown and vanishes at once when the window is
// hidden, minimised or maximised.
//
// Only made while a compositing manager runs (without one a translucent window has nothing behind it
// to show). GUI thread only.
class CShadowPanel : public QObject
{
    Q_OBJECT

public:
    CShadowPanel(CPlatformIntegration *parent, QWidget *window, CBorder *border);
    ~CShadowPanel() override;

    // (Re)makes the shadow window for the window's present native window.
    void createShadowWindow();
    // Follows the window's position, size, visibility and ratio.
    void updateShadow();

    QWidget *shadowWindow() const;
    // The window's rectangle in device pixels grown by round(ratio x shadow size) on every side.
    static QRect shadowRect(const QRect &windowDeviceRect, int shadowSize, double ratio);
    // The picture for a shadow window of deviceSize pixels (blank when the border is missing).
    static QImage shadowImage(QSize deviceSize, const CBorder *border, double ratio);

    QImage image() const { return m_image; }
    QSize deviceSize() const { return m_deviceSize; }
    int renderCount() const { return m_renderCount; }
    // 0 to 255: the window's opacity times the fade progress.
    int alpha() const { return m_alpha; }
    bool isShown() const { return m_shown; }
    CAnimationProgress *fade() const { return m_fade; }

private:
    void applyState(bool visible, const QRect &logicalRect, double ratio);
    void render();
    void updateAlpha();
    void setFadeProgress(double progress);
    void setWindowOpacity(double opacity);

    QPointer<QWidget> m_window;
    QPointer<CBorder> m_border;
    CAnimationProgress *m_fade = nullptr;
    QMetaObject::Connection m_opacityConnection;
    QPointer<QWidget> m_shadowWindow;
    QPointer<QWindow> m_owner;

    bool m_shown = false;
    double m_ratio = 1.0;
    QRect m_logicalRect;
    QSize m_deviceSize;
    quint64 m_shapeKey = 0;
    QImage m_image;
    double m_fadeProgress = 0.0;
    double m_windowOpacity = 1.0;
    int m_alpha = 0;
    int m_renderCount = 0;
};
