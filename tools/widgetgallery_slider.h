// The gallery page of the editor's time slider (TimeSlider, the player's style 1047): plain, trimming
// with the move-range handle shown or hidden, with its trim handles disabled, with a lower trim
// before the range's start, disabled, after a drag of the whole range, and as the full-screen
// player's slider (1059). The trim bubbles stand above the slider, hosted by the widget around it as
// in the player. Drawn into timeslider@1x.png and timeslider@1.5x.png under the editor's theme.
// Included by widgetgallery.cpp only.
#pragma once

#include "uilib/style/cuifont.h"
#include "widgets/themeinstaller.h"
#include "widgets/timeslider.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <functional>
#include <memory>
#include <vector>

namespace galleryslider {

constexpr int kNameWidth = 300;
constexpr int kHostWidth = 560;
constexpr int kHostHeight = 78;

inline Time seconds(double s)
{
    return Time(qint64(s * Time::TicksPerSecond));
}

// A slider at the foot of a host that carries its trim bubbles, as the player lays them out.
struct Host
{
    QString name;
    std::unique_ptr<QWidget> widget;
    TimeSlider *slider = nullptr;
};

inline Host makeHost(const QString &name, int styleType = 1047)
{
    Host host;
    host.name = name;
    host.widget = std::make_unique<QWidget>();
    host.widget->resize(kHostWidth, kHostHeight);
    host.slider = new TimeSlider(styleType, host.widget.get());
    host.slider->setHandleAnimated(false);
    host.slider->setGeometry(20, kHostHeight - 26, kHostWidth - 40, 20);
    host.slider->setHandleHost(host.widget.get());
    host.widget->show();
    return host;
}

inline TimeSlider::State trimming(bool moveRangeVisible)
{
    TimeSlider::State state;
    state.minimum = Time(0);
    state.maximum = seconds(240);
    state.value = seconds(75.45);
    state.lowerTrim = seconds(32.5);
    state.upperTrim = seconds(151.28);
    state.trimEnabled = true;
    state.moveRangeVisible = moveRangeVisible;
    return state;
}

// Drags the move-range handle by dx pixels with the left button, as a user does.
inline void dragMoveRange(TimeSlider *slider, int dx)
{
    QWidget *handle = slider->moveRangeButton();
    const QPoint start(handle->width() / 2, handle->height() / 2);
    const auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
}

inline std::vector<Host> hosts()
{
    std::vector<Host> all;
    Host plain = makeHost(QStringLiteral("plain, at 01:15.4 of 04:00"));
    plain.slider->setRange(Time(0), seconds(240));
    plain.slider->setValue(seconds(75.45));
    all.push_back(std::move(plain));

    Host shown = makeHost(QStringLiteral("trimming, move-range handle shown"));
    shown.slider->setState(trimming(true));
    all.push_back(std::move(shown));

    Host hidden = makeHost(QStringLiteral("trimming, move-range handle hidden"));
    hidden.slider->setState(trimming(false));
    all.push_back(std::move(hidden));

    Host locked = makeHost(QStringLiteral("trimming, trim handles disabled"));
    TimeSlider::State lockedState = trimming(false);
    lockedState.trimHandlesDisabled = true;
    locked.slider->setState(lockedState);
    all.push_back(std::move(locked));

    Host early = makeHost(QStringLiteral("lower trim before the start (00:00)"));
    TimeSlider::State earlyState = trimming(true);
    earlyState.minimum = seconds(20);
    earlyState.lowerTrim = seconds(12);
    earlyState.value = seconds(30);
    early.slider->setState(earlyState);
    all.push_back(std::move(early));

    Host dragged = makeHost(QStringLiteral("range dragged against the end"));
    dragged.slider->setState(trimming(true));
    dragMoveRange(dragged.slider, 400);
    all.push_back(std::move(dragged));

    Host off = makeHost(QStringLiteral("disabled"));
    off.slider->setState(trimming(true));
    off.slider->setEnabled(false);
    all.push_back(std::move(off));

    Host fullScreen = makeHost(QStringLiteral("1059 full-screen player"), 1059);
    fullScreen.slider->setRange(Time(0), seconds(240));
    fullScreen.slider->setValue(seconds(75.45));
    all.push_back(std::move(fullScreen));
    return all;
}

inline QImage renderPage(double ratio)
{
    QObject owner;
    ThemeInstaller::install(&owner);
    std::vector<Host> all = hosts();
    // Shown widgets settle their geometry and the disabled fade through posted events.
    QCoreApplication::processEvents();
    for (Host &host : all) {
        if (!host.slider->isEnabled()) {
            for (CButton *button :
                 {host.slider->handle(), host.slider->lowerTrimHandle(), host.slider->upperTrimHandle()})
                button->stateAnimation()->setDisabledProgress(1.0);
        }
    }
    const QColor page(0x22, 0x26, 0x2C);
    QImage image(QSize(kNameWidth + kHostWidth + 16, int(all.size()) * (kHostHeight + 6) + 8) * ratio,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(page);
    QPainter painter(&image);
    painter.setFont(CUiFont::font(12));
    int y = 8;
    for (Host &host : all) {
        painter.setPen(QColor(0xA0, 0xA8, 0xB4));
        painter.drawText(QRect(8, y, kNameWidth - 12, kHostHeight), Qt::AlignVCenter | Qt::AlignLeft, host.name);
        QImage part(host.widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        part.setDevicePixelRatio(ratio);
        part.fill(Qt::transparent);
        host.widget->render(&part, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.drawImage(QPoint(kNameWidth, y), part);
        y += kHostHeight + 6;
    }
    return image;
}

} // namespace galleryslider
