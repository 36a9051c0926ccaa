/*
 * Links a toolbar button, its popup slider and mute button to a volume manager in both directions.
 * User input goes from the controls through onSliderMoved() and onMuteToggled() to the manager;
 * the manager's signals come back through synchronise(), which moves the slider silently. One
 * timer opens the popup after a hover, another closes it once the pointer is outside. A wheel
 * filter feeds the same slider, so wheel steps take the path of a drag.
 */
#include "pages/volumebutton.h"

#include "engine/audio/volumemanager.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/slider/cslider.h"
#include "uilib/style/cpalette.h"
#include "widgets/popupoverlay.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ButtonStyle = 1044;
constexpr int MuteButtonStyle = 1048;
constexpr int MenuStyle = 1049;
constexpr int SliderStyle = 1050;
constexpr int OverlayStyle = 1051;
constexpr int ShowDelayMetric = 1013;
constexpr int HideCheckMs = 200;
constexpr int WheelStepPercent = 5;

int clampedPercent(int value)
{
    return std::clamp(value, 0, 100);
}

QString volumeText()
{
    return QStringLiteral("Громкость");
}

} // namespace

// A QObject, so that it can be the receiver of the connections: they end when it is deleted, and
// setVolumeManager() can drop the manager's by naming it.
class VolumeButton::Private : public QObject
{
public:
    explicit Private(VolumeButton *owner)
        : button(owner)
    {
    }

    void synchronise();
    void onSliderMoved(int value);
    void onMuteToggled(bool muted);
    void updateIcons(int volume, bool muted);
    void onShowTimer();
    void onMenuShown();
    void onHideCheck();

    VolumeButton *button = nullptr;
    std::shared_ptr<volumemanager> manager;
    CButton *mute = nullptr;
    CSlider *slider = nullptr;
    QTimer showTimer;
    QTimer hideCheckTimer;
    QTimer unusedTimer;
};

// Reads the manager's present state and takes nothing from the signal, so a queued signal that
// arrives late still shows the current level. A level of 0.5 becomes 50.
void VolumeButton::Private::synchronise()
{
    if (!manager)
        return;
    const double level = manager->volume();
    const bool muted = manager->isMuted();
    slider->setEnabled(!muted);
    const int volume = clampedPercent(int(level * 100.0));
    // Silent, since a valueChanged here would write the rounded percentage back to the manager.
    slider->setValueSilently(volume);
    updateIcons(volume, muted);
}

void VolumeButton::Private::onSliderMoved(int value)
{
    const int volume = clampedPercent(value);
    // The slider's 0 to 100 becomes the manager's 0.0 to 1.0, so 25 is sent as 0.25. Without a
    // manager only the icons and tooltip follow.
    if (manager)
        manager->setVolume(float(std::clamp(volume / 100.0, 0.0, 1.0)));
    updateIcons(volume, mute->isChecked());
}

void VolumeButton::Private::onMuteToggled(bool muted)
{
    slider->setEnabled(!muted);
    if (manager)
        manager->setMute(muted);
    updateIcons(clampedPercent(slider->value()), muted);
}

void VolumeButton::Private::updateIcons(int volume, bool muted)
{
    mute->setChecked(muted);
    slider->setToolTip(QString::number(volume));
    const QString icon = VolumeButton::iconFor(volume, muted);
    button->setIcon(icon);
    mute->setIcon(icon);
}

void VolumeButton::Private::onShowTimer()
{
    // Checked again because the delay has passed since the hover: the pointer may have gone, a
    // click may have opened the popup, or a drag may be under way.
    if (button->isHovered() && !button->isMenuVisible() && QApplication::mouseButtons() == Qt::NoButton)
        button->showMenu();
}

// The popup lies so that the mute button covers the volume button exactly.
void VolumeButton::Private::onMenuShown()
{
    CWindowMenu *menu = button->menu();
    // Both centres must be in comparable terms: the button's on the screen, the mute button's
    // inside the popup. With (500, 300) and (20, 150) the popup moves to (480, 150), which puts
    // one centre on the other.
    const QPoint buttonCentre = button->mapToGlobal(button->rect().center());
    const QPoint muteCentre = mute->mapTo(menu, mute->rect().center());
    menu->move(buttonCentre - muteCentre);
    hideCheckTimer.start();
}

void VolumeButton::Private::onHideCheck()
{
    CWindowMenu *menu = button->menu();
    const QRect area(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    // A held button keeps the popup open, so a slider drag may stray outside it. The timer
    // repeats, and a later check closes the popup after the release.
    if (!area.contains(QCursor::pos()) && QApplication::mouseButtons() == Qt::NoButton)
        button->closeMenu();
}

VolumeButton::VolumeButton(QWidget *parent)
    : CButtonMenuItem(ButtonStyle, OpenOnClick, Above, 4, parent)
    , d(new Private(this))
{
    CWindowMenu *popup = menu();
    popup->setStyleType(MenuStyle);
    popup->setCloseOnItemClick(false);
    d->slider = new CSlider(SliderStyle, Qt::Vertical, popup);
    d->slider->setRange(0, 100);
    d->mute = new CButton(MuteButtonStyle, popup);
    d->mute->setCheckable(true);
    popup->addWidget(d->slider);
    popup->addWidget(d->mute);

    d->showTimer.setSingleShot(true);
    d->showTimer.setInterval(Cpalette::current() ? Cpalette::current()->metric(ShowDelayMetric) : 500);
    d->hideCheckTimer.setInterval(HideCheckMs);

    // The starting state is set before the signals are connected, so it does not reach the
    // handlers.
    d->slider->setValueSilently(0);
    d->updateIcons(0, false);

    connect(d->slider, &CSlider::valueChanged, d, &Private::onSliderMoved);
    connect(d->mute, &CButton::toggled, d, &Private::onMuteToggled);
    // The timer is single-shot, and start() begins the delay afresh on a repeated hover.
    connect(this, &CButton::hovered, &d->showTimer, qOverload<>(&QTimer::start));
    connect(&d->showTimer, &QTimer::timeout, d, &Private::onShowTimer);
    connect(popup, &CWidgetBase::showed, d, &Private::onMenuShown);
    connect(popup, &CWindow::leaved, &d->hideCheckTimer, qOverload<>(&QTimer::start));
    connect(&d->hideCheckTimer, &QTimer::timeout, d, &Private::onHideCheck);
    connect(popup, &CWidgetBase::hided, &d->hideCheckTimer, &QTimer::stop);
}

VolumeButton::~VolumeButton()
{
    // Private has no QObject parent, so it is deleted by hand.
    delete d;
}

void VolumeButton::setVolumeManager(const std::shared_ptr<volumemanager> &manager)
{
    // Must come before the assignment, which may release the old manager. Only connections to d
    // are cut; other listeners keep theirs.
    if (d->manager)
        disconnect(d->manager.get(), nullptr, d, nullptr);
    d->manager = manager;
    // With a null manager this returns at once, and the controls keep the last level shown.
    d->synchronise();
    if (manager) {
        connect(manager.get(), &volumemanager::volumeChanged, d, &Private::synchronise);
        connect(manager.get(), &volumemanager::muteChanged, d, &Private::synchronise);
    }
}

void VolumeButton::installWheelFilter(QObject *target)
{
    auto *anchor = qobject_cast<QWidget *>(target);
    auto *overlay = new PopupOverlay(OverlayStyle, anchor);
    auto *filter = new WheelEventFilter(this, overlay);
    // The overlay is filtered as well as the target, so that wheel events delivered to the overlay
    // also change the volume.
    overlay->installEventFilter(filter);
    target->installEventFilter(filter);
}

void VolumeButton::retranslate()
{
    setToolTip(volumeText());
    d->mute->setToolTip(QStringLiteral("Выключить звук"));
}

CSlider *VolumeButton::slider() const
{
    return d->slider;
}

CButton *VolumeButton::muteButton() const
{
    return d->mute;
}

QString VolumeButton::iconFor(int volume, bool muted)
{
    // Mute wins over the level. Otherwise 1 to 33, 34 to 66 and 67 upwards each have their own
    // icon.
    if (muted || volume <= 0)
        return QStringLiteral(":/svg/volume-0.svg");
    if (volume <= 33)
        return QStringLiteral(":/svg/volume-33.svg");
    if (volume <= 66)
        return QStringLiteral(":/svg/volume-66.svg");
    return QStringLiteral(":/svg/volume-100.svg");
}

WheelEventFilter::WheelEventFilter(VolumeButton *button, PopupOverlay *overlay)
    : QObject(button)
    , m_button(button)
    , m_overlay(overlay)
{
}

WheelEventFilter::~WheelEventFilter() = default;

PopupOverlay *WheelEventFilter::overlay() const
{
    return m_overlay;
}

bool WheelEventFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    // Returning true swallows the event, so a wheel turn over the target scrolls nothing there
    // even while the volume is disabled or muted.
    if (!m_button->isEnabled() || m_button->muteButton()->isChecked())
        return true;
    auto *wheel = static_cast<QWheelEvent *>(event);
    // The legacy delta: the larger of the two axes, as a mouse wheel reports it.
    const QPoint angle = wheel->angleDelta();
    const int delta = std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : angle.x();
    CSlider *slider = m_button->slider();
    // One notch is 120, and the integer division counts whole notches: 240 adds 10, -120 takes off
    // 5. setValue() is used and not the silent variant, so that the change reaches the manager
    // through valueChanged.
    slider->setValue(slider->value() + (delta / 120) * WheelStepPercent);
    if (m_overlay) {
        // The value is read back from the slider, so the message shows what the slider holds and
        // not the requested sum.
        m_overlay->showMessage(volumeText() + QStringLiteral(": ") + QString::number(slider->value()));
        m_overlay->raise();
    }
    return true;
}
