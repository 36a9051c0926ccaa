/*
 * Turns mouse, focus and window events into hover, press and check state, and passes that state to
 * the animation the button is painted with. A press arms the button, moves update its look, and a
 * release while armed and hovered completes the click. Completing it changes the check state at
 * once but posts the signals to the event loop, where the button group is told too. The event
 * handlers change the flags and refreshState() derives the look from them, so code that changes a
 * flag has to call it afterwards.
 */
#include "uilib/widgets/cbutton.h"

#include "uilib/anim/canimationwidget.h"
#include "uilib/cicon.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbuttongroup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>

#include <cmath>

// Refreshes a button's look when the widget that takes its focus gains or loses it.
class FocusProxyFilter : public QObject
{
public:
    // The filter is a child of the watched widget and dies with it. The button may go earlier,
    // hence the guarded pointer.
    FocusProxyFilter(CButton *button, QObject *proxy)
        : QObject(proxy)
        , m_button(button)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_button && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            m_button->refreshState();
        // False lets the focus event go on to the proxy widget, since the filter only listens.
        return false;
    }

private:
    QPointer<CButton> m_button;
};

CButton::CButton(int styleType, const QString &iconName, QWidget *parent, bool skipStyle)
    : CWidgetBase(parent)
    , CButtonDraw(this)
    , CDrawable(styleType)
{
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::NoFocus);
    if (!iconName.isEmpty())
        setIcon(iconName);
    Cpalette *palette = Cpalette::current();
    const QColor text = palette ? palette->color(16) : QColor(Qt::black);
    setTextColors(CStateColors(text, Qt::transparent, Qt::transparent, QColor(), text, Qt::transparent, Qt::transparent,
                               QColor()));
    if (palette)
        setSpacing(palette->metric(18));
    // The button drives its animation from its own events, so the animation watches nothing.
    m_animation = new CAnimationWidget(0, this);
    // refreshState() and paint() use m_animation without a null check, so it is created before
    // applyStyle() hands the button to the palette.
    m_animation->setWidget(this);
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!skipStyle)
        applyStyle();
}

CButton::CButton(int styleType, QWidget *parent, bool skipStyle)
    : CButton(styleType, QString(), parent, skipStyle)
{
}

CButton::CButton(QWidget *parent)
    : CButton(10, QString(), parent, false)
{
}

CButton::~CButton() = default;

void CButton::applyStyle()
{
    if (!hasStyleType())
        return;
    if (Cpalette *palette = Cpalette::current())
        palette->applyButton(this, styleType(), icon() ? icon()->name() : QString());
}

void CButton::contentChanged(const QVariant &)
{
    // (-1, -1) marks a hint as not computed. The next sizeHint() or minimumSizeHint() call
    // measures again and keeps the result until the content changes.
    m_sizeHint = QSize(-1, -1);
    m_minimumSizeHint = QSize(-1, -1);
    updateGeometry();
}

QSize CButton::sizeHint() const
{
    if (m_sizeHint == QSize(-1, -1))
        m_sizeHint = CButtonDraw::sizeHint();
    return m_sizeHint;
}

QSize CButton::minimumSizeHint() const
{
    if (m_minimumSizeHint == QSize(-1, -1))
        m_minimumSizeHint = CButtonDraw::minimumSizeHint();
    return m_minimumSizeHint;
}

void CButton::setCheckable(bool checkable)
{
    if (m_checkable == checkable)
        return;
    m_checkable = checkable;
    // The check mark is dropped directly, so neither toggled nor the group hears of it.
    if (!checkable) {
        m_checked = false;
        refreshState();
    }
    update();
}

// Changes the state without emitting the button's own toggled. The group is told at once with
// signals marked as blocked, so it unchecks the other members but emits nothing either.
void CButton::setChecked(bool checked)
{
    if (!m_checkable || m_checked == checked)
        return;
    m_checked = checked;
    refreshState();
    update();
    tellGroup(checked, true);
}

void CButton::setCheckedNotify(bool checked)
{
    if (!m_checkable || m_checked == checked)
        return;
    m_checked = checked;
    refreshState();
    update();
    // The blocked state is read now, at the time of the change, because the caller may unblock the
    // signals before the timer fires. With the button as context, the call is dropped if the
    // button is destroyed first.
    const bool blocked = signalsBlocked();
    QTimer::singleShot(0, this, [this, checked, blocked] {
        if (!blocked)
            emit toggled(checked);
        tellGroup(checked, blocked);
    });
}

void CButton::tellGroup(bool checked, bool signalsWereBlocked)
{
    if (m_group)
        m_group->buttonToggled(this, checked, signalsWereBlocked);
}

void CButton::setFocusHover(int mode)
{
    if (m_focusHover == mode)
        return;
    m_focusHover = mode;
    refreshState();
    // The filter goes on the focus proxy of this moment, so the proxy has to be set before this
    // call.
    if (QWidget *proxy = focusProxy())
        proxy->installEventFilter(new FocusProxyFilter(this, proxy));
}

void CButton::setButtonGroup(CButtonGroup *group)
{
    m_group = group;
}

CButtonGroup *CButton::buttonGroup() const
{
    return m_group.data();
}

void CButton::refreshState()
{
    const bool animated = isVisible();
    const bool disabled = !isEnabled();
    m_animation->setDisabled(disabled, animated);
    m_animation->setChecked(isChecked(), animated);
    bool hover = false;
    bool press = false;
    if (disabled || m_windowBlocked) {
        hover = press = false;
    } else if (m_holdPressed && m_pressedLook) {
        // With m_holdPressed, handleMove() leaves the pressed look alone, so a button dragged off
        // while held still shows as hovered and pressed. Without it, leaving the button clears
        // m_hovered and both looks go.
        hover = press = true;
    } else {
        // hasFocus() follows the focus proxy, which is why the proxy's focus changes must trigger
        // a refresh as well.
        hover = m_hovered || (hasFocus() && m_focusHover == 1);
        press = m_hovered && m_pressedLook;
    }
    m_animation->setHovered(hover, animated);
    m_animation->setPressed(press, animated);
}

void CButton::trackHover(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    refreshState();
    if (hovered)
        emit this->hovered();
    else
        emit leaved();
}

void CButton::setPressedLook(bool pressed)
{
    if (m_pressedLook == pressed)
        return;
    m_pressedLook = pressed;
    refreshState();
}

void CButton::scheduleClicked()
{
    QTimer::singleShot(0, this, [this] { emit clicked(); });
}

bool CButton::handlePress(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    // A checked exclusive button refuses the press, since a click could not uncheck it. Click
    // signalling lifts the refusal because there is still a clicked signal to report.
    const bool refused = !isEnabled() || (isChecked() && m_exclusive && !m_clickSignalling);
    // buttons() must hold the left button alone: pressing left while right is down does not arm
    // the click.
    m_pressArmed = !refused && mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton;
    // A press inside the button is over it, even when no enter came first: a button that appears or
    // starts taking clicks under a still pointer gets none until the pointer moves.
    if (m_pressArmed && rect().contains(mouse->pos()))
        trackHover(true);
    setPressedLook(m_pressArmed);
    // An enabled button consumes the press even when it was refused, so the parent does not see
    // it. When disabled, a single press is ignored and left to the base handling, but a double
    // click is swallowed.
    if (isEnabled()) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick)
        return true;
    event->ignore();
    return false;
}

void CButton::handleRelease()
{
    // Cleared without setPressedLook(), since refreshState() runs below. It comes before
    // completeClick() because a toggle refreshes the look too, and must already find the button
    // released.
    m_pressedLook = false;
    // Releasing after dragging off the button cancels the click.
    if (m_pressArmed && m_hovered)
        completeClick();
    m_pressArmed = false;
    refreshState();
}

void CButton::click()
{
    // The refusals of a press.
    if (!isEnabled() || (isChecked() && m_exclusive && !m_clickSignalling))
        return;
    completeClick();
}

void CButton::completeClick()
{
    // A plain button reports clicked. An unchecked checkable one reports toggled(true), and
    // clicked as well only with click signalling on; if it is exclusive and already checked,
    // clicked is all that is left.
    if (!m_checkable) {
        scheduleClicked();
        return;
    }
    // The toggle is scheduled first, so receivers see toggled before clicked.
    if (!(isChecked() && m_exclusive))
        setCheckedNotify(!m_checked);
    if (m_clickSignalling)
        scheduleClicked();
}

bool CButton::handleMove()
{
    if (!isEnabled() || !m_pressArmed || m_holdPressed)
        return false;
    trackHover(underMouse());
    // Dragging off drops the pressed look and dragging back restores it. m_pressArmed stays set
    // throughout, so a release back over the button still clicks.
    setPressedLook(m_hovered);
    return true;
}

void CButton::handleWindowBlocked()
{
    if (m_windowBlocked)
        return;
    // Set before the release is sent, so the refreshes it causes already show neither hover nor
    // press. m_hovered is untouched and still decides whether the click completes.
    m_windowBlocked = true;
    if (m_pressedLook) {
        // A modal window opened during a press takes the release; complete the press now.
        const QPoint local = mapFromGlobal(QCursor::pos());
        QMouseEvent release(QEvent::MouseButtonRelease, local, mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(this, &release);
    }
    refreshState();
}

bool CButton::handleToolTip(QEvent *event)
{
    // The full text is shown only when it is cut off and no tool tip was set; otherwise the base
    // class handles the event.
    if (!isTextElided() || !toolTip().isEmpty())
        return false;
    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
    return true;
}

bool CButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so treating it as a press makes two
    // quick clicks count as two.
    case QEvent::MouseButtonDblClick:
        if (handlePress(event))
            return true;
        break;
    case QEvent::MouseButtonRelease:
        handleRelease();
        event->accept();
        return true;
    case QEvent::MouseMove:
        if (handleMove())
            return true;
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
        refreshState();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        trackHover(underMouse());
        break;
    case QEvent::Hide:
        // Hover is dropped here so that the button does not come back hovered when shown again;
        // leaved still pairs with the earlier hovered.
        if (m_hovered) {
            m_hovered = false;
            refreshState();
            emit leaved();
        }
        break;
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        invalidateTextMetrics();
        break;
    case QEvent::WindowBlocked:
        handleWindowBlocked();
        break;
    case QEvent::WindowUnblocked:
        if (m_windowBlocked) {
            m_windowBlocked = false;
            refreshState();
        }
        break;
    case QEvent::ToolTip:
        if (handleToolTip(event))
            return true;
        break;
    default:
        break;
    }
    return CWidgetBase::event(event);
}

void CButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void CButton::mouseMoveEvent(QMouseEvent *event)
{
    // Accepting keeps a move that handleMove() declined from going on to the parent widget.
    event->accept();
}

void CButton::enterEvent(QEvent *event)
{
    CWidgetBase::enterEvent(event);
    // Entering while another drag holds a mouse button does not hover the button.
    trackHover(m_pressArmed || QGuiApplication::mouseButtons() == Qt::NoButton);
}

void CButton::leaveEvent(QEvent *event)
{
    CWidgetBase::leaveEvent(event);
    trackHover(underMouse());
}

void CButton::paintEvent(QPaintEvent *)
{
    CPaintContext context(this);
    paint(context);
}

void CButton::paint(CPaintContext &context)
{
    QPainter *painter = context.painter();
    // The opacity is painter state, and the painter may belong to a caller such as
    // renderButtonPixmap(), so it is restored. The panel goes first because the content lies on
    // top of it.
    painter->save();
    painter->setOpacity(CPanelDraw::opacity());
    CPanelDraw::paint(context, m_animation);
    paintContent(context, m_animation);
    painter->restore();
}

void CButton::resizeEvent(QResizeEvent *event)
{
    setPaintRect(rect());
    CWidgetBase::resizeEvent(event);
}

QPixmap renderButtonPixmap(QWidget *button)
{
    if (!button)
        return QPixmap();
    const double ratio = button->devicePixelRatioF();
    // The pixmap is sized in device pixels: a button 33 wide at ratio 1.5 gives 49.5, rounded to
    // 50. Setting the ratio afterwards lets the painting below use widget coordinates.
    QPixmap pixmap(QSize(int(std::lround(button->width() * ratio)), int(std::lround(button->height() * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // A CButton paints straight into the pixmap through paint(), and the painter ends with this
    // block, before the pixmap is returned. Other widgets are rendered without their window
    // background, which keeps the picture transparent.
    if (auto *painted = qobject_cast<CButton *>(button)) {
        QPainter painter(&pixmap);
        QStyleOption option;
        option.rect = button->rect();
        CPaintContext context(&painter, option);
        painted->paint(context);
    } else {
        button->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return pixmap;
}
