/*
 * Turns Qt's events on a tile into checked, hover, focus and click signals, and keeps the close
 * button in step with hover, size and style. The button's visibility is worked out in
 * updateCloseButtonVisibility from two stored facts: the hover, kept by setHovered, and the fit,
 * kept by updateCloseButtonGeometry. The button does not exist until updateStyle or
 * setCloseButtonAllowed has it made. The focus policy follows the checked state, which the press
 * handling relies on.
 */
#include "widgets/abstractclipwidget.h"

#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>

namespace {

const QSize kCloseButtonSize(25, 25);

// Queued connections carry tiles between the group and its selection painter.
const int kPointerTypeId = qRegisterMetaType<AbstractClipWidgetPtr>("AbstractClipWidgetPtr");

} // namespace

struct AbstractClipWidget::Private
{
    int tileKind = ProjectTile;
    bool hovered = false;
    bool checked = false;
    // Set when a mouse press brings the focus, used up by the press handler on a checked tile.
    bool focusCameByMouse = false;
    bool doubleClickPending = false;
    QPointer<CButton> closeButton;
    QMargins margins;
    bool closeButtonFits = false;
    bool closeButtonShown = false;
    bool closeButtonAllowed = true;
};

AbstractClipWidget::AbstractClipWidget(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    Q_UNUSED(kPointerTypeId)
    setFocusPolicy(Qt::NoFocus);
    // Connected first, so the focus has been asked for before other slots of clicked run.
    connect(this, &AbstractClipWidget::clicked, this, [this] {
        setFocusPolicy(Qt::StrongFocus);
        setFocus();
    });
}

AbstractClipWidget::~AbstractClipWidget() = default;

void AbstractClipWidget::setTileKind(int kind)
{
    d->tileKind = kind;
}

int AbstractClipWidget::tileKind() const
{
    return d->tileKind;
}

bool AbstractClipWidget::isChecked() const
{
    return d->checked;
}

void AbstractClipWidget::setChecked(bool checked)
{
    if (checked == d->checked)
        return;
    // Stored before the signal, so slots that ask isChecked() get the new state.
    storeChecked(checked);
    emit checkedChanged(checked);
}

void AbstractClipWidget::setCheckedSilently(bool checked)
{
    if (checked == d->checked)
        return;
    storeChecked(checked);
}

void AbstractClipWidget::storeChecked(bool checked)
{
    d->checked = checked;
    // Qt::NoFocus keeps Tab and clicks from focusing an unchecked tile; focus it already holds is
    // not taken away.
    setFocusPolicy(checked ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

QMargins AbstractClipWidget::margins() const
{
    return d->margins;
}

bool AbstractClipWidget::hasCloseButton() const
{
    return d->closeButton;
}

bool AbstractClipWidget::isCloseButtonVisible() const
{
    return d->closeButtonShown;
}

void AbstractClipWidget::setCloseButtonToolTip(const QString &text)
{
    if (d->closeButton)
        d->closeButton->setToolTip(text);
}

bool AbstractClipWidget::movesByDrag() const
{
    return false;
}

int AbstractClipWidget::selectionHandles() const
{
    return 0;
}

QRect AbstractClipWidget::closeButtonRect() const
{
    if (!d->closeButton)
        return QRect();
    return alignRect(Qt::AlignRight | Qt::AlignTop, rect().marginsRemoved(d->margins), kCloseButtonSize, true);
}

void AbstractClipWidget::updateCloseButtonGeometry()
{
    if (!d->closeButton)
        return;
    const QRect r = closeButtonRect();
    if (r != d->closeButton->geometry()) {
        d->closeButton->move(r.topLeft());
        d->closeButton->setFixedSize(r.size());
    }
    // A rectangle that is empty or reaches outside the tile does not fit, and the button then
    // stays hidden even under the pointer.
    const bool fits = rect().contains(r) && !r.isEmpty();
    if (fits != d->closeButtonFits) {
        d->closeButtonFits = fits;
        updateCloseButtonVisibility();
    }
}

void AbstractClipWidget::updateStyle()
{
    ClipPainter::updateStyle();
    // Read before the button is made, since closeButtonRect insets the tile by these margins.
    d->margins = Cpalette::current()->margins(1000);
    ensureCloseButton();
    // New margins move the close button.
    updateCloseButtonGeometry();
    updateGeometry();
    update();
}

void AbstractClipWidget::retranslate()
{
    ClipPainter::retranslate();
}

void AbstractClipWidget::setCloseButtonAllowed(bool allowed)
{
    if (allowed == d->closeButtonAllowed)
        return;
    d->closeButtonAllowed = allowed;
    if (allowed) {
        ensureCloseButton();
        return;
    }
    // Deleting turns the QPointer null, which the other methods test. The flags are reset with it,
    // or isCloseButtonVisible would go on reporting true. The hover is kept, so a button allowed
    // again under the pointer shows at once if it fits.
    delete d->closeButton;
    d->closeButtonFits = false;
    d->closeButtonShown = false;
}

void AbstractClipWidget::ensureCloseButton()
{
    if (d->closeButton || !d->closeButtonAllowed)
        return;
    // The tile kind is read once here; a later setTileKind leaves this button as it is.
    d->closeButton = new CButton(isAudioTile() ? 1038 : 1037, QString(), this);
    d->closeButton->hide();
    updateCloseButtonGeometry();
    updateCloseButtonVisibility();
    connect(d->closeButton, &CButton::clicked, this, [this] {
        emit clicked();
        emit closeClicked();
    });
}

void AbstractClipWidget::updateCloseButtonVisibility()
{
    if (!d->closeButton)
        return;
    d->closeButtonShown = d->hovered && d->closeButtonFits;
    d->closeButton->setVisible(d->closeButtonShown, true);
}

void AbstractClipWidget::setHovered(bool on)
{
    d->hovered = on;
    updateCloseButtonVisibility();
    update();
    if (on)
        emit hovered();
    else
        emit leaved();
}

bool AbstractClipWidget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
            d->focusCameByMouse = true;
        emit focused();
        update();
        break;
    case QEvent::FocusOut:
        emit focusLost();
        break;
    case QEvent::Enter:
        if (isEnabled())
            setHovered(true);
        break;
    case QEvent::Leave:
        setHovered(false);
        break;
    case QEvent::EnabledChange:
        // A disabled tile drops its hover, and being enabled again does not restore it before the
        // next Enter.
        if (!isEnabled() && d->hovered)
            setHovered(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void AbstractClipWidget::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton || !isEnabled())
        return;
    // Qt delivers a press's FocusIn before the press itself. On a checked tile without focus, the
    // first press therefore finds focusCameByMouse set and just clears it, and the second emits
    // clicked. An unchecked tile takes no focus from the press; the setFocus() that clicked
    // triggers carries another reason, so the flag stays false.
    if (!d->checked) {
        setChecked(true);
        emit clicked();
    } else if (d->focusCameByMouse) {
        d->focusCameByMouse = false;
    } else {
        emit clicked();
    }
}

void AbstractClipWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !d->doubleClickPending)
        return;
    d->doubleClickPending = false;
    // Queued, so slots run after the release is handled; the call is dropped if the tile is
    // deleted first.
    QTimer::singleShot(0, this, [this] { emit doubleClicked(); });
}

// Not passed to QWidget, whose default would call mousePressEvent and could emit clicked a second
// time.
void AbstractClipWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled())
        d->doubleClickPending = true;
}

void AbstractClipWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateCloseButtonGeometry();
}
