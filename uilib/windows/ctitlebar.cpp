/*
 * Builds a title bar as one horizontal row and keeps its buttons and title in step with the
 * window. The constructor lays out the row and then filters events of the window and of the two
 * free areas. A change of window state leads to updateButtons(), which chooses the visible buttons
 * and goes on to centreTitle(), because a button shown or hidden changes the space beside the
 * title. A resized area or a show event leads to centreTitle() directly. The window is held by a
 * guarded pointer, so clicks do nothing once it is gone.
 */
#include "uilib/windows/ctitlebar.h"

#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"

#include <QBoxLayout>
#include <QEvent>

// The widgets belong to the bar through their Qt parents; these pointers only watch them and turn
// null if one is deleted elsewhere. The destructor therefore deletes just this object.
class CTitleBar::Private
{
public:
    // A combination of Button bits. It is 0 until setButtons() is called, so a new bar shows none
    // of its four buttons.
    int mask = 0;
    QPointer<QWidget> window;
    QPointer<QHBoxLayout> layout;
    QPointer<CWidgetIcon> icon;
    QPointer<CWidgetText> title;
    QPointer<QWidget> leftArea;
    QPointer<QWidget> rightArea;
    QPointer<QHBoxLayout> leftLayout;
    QPointer<QHBoxLayout> rightLayout;
    QPointer<QWidget> leftSpacer;
    QPointer<QWidget> rightSpacer;
    QPointer<CButton> minimize;
    QPointer<CButton> maximize;
    QPointer<CButton> restore;
    QPointer<CButton> close;
};

namespace {

// Returns the area and hands its layout back through the reference. The Maximum policy keeps an
// area from growing beyond its content, and without margins an empty one asks for no width.
QWidget *makeArea(QWidget *parent, QPointer<QHBoxLayout> &layout)
{
    auto *area = new QWidget(parent);
    area->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *areaLayout = new QHBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    layout = areaLayout;
    return area;
}

CButton *makeButton(int styleType, int iconRole, QWidget *parent)
{
    return new CButton(styleType, Cpalette::current()->iconPath(iconRole), parent);
}

// The width a widget takes up beside the title. isHidden() is used because a button set visible in
// a bar that is not yet on screen must count, while isVisible() would still be false for it. A
// widget of fixed width counts as it is, since its size hint may differ.
int widthForCentring(const QWidget *widget)
{
    if (!widget || widget->isHidden())
        return 0;
    return widget->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed ? widget->width() : widget->sizeHint().width();
}

} // namespace

CTitleBar::CTitleBar(QWidget *window)
    : CPanel(-1, window, true)
    , d(new Private)
{
    d->window = window;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The base class may have installed a layout already, and a widget can have only one.
    auto *barLayout = qobject_cast<QHBoxLayout *>(layout());
    if (!barLayout)
        barLayout = new QHBoxLayout(this);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    d->layout = barLayout;

    d->icon = new CWidgetIcon(this);
    d->icon->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    d->icon->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    barLayout->addWidget(d->icon);

    d->leftArea = makeArea(this, d->leftLayout);
    barLayout->addWidget(d->leftArea, 1);
    d->leftSpacer = new QWidget(this);
    // Both spacers start at zero; centreTitle() widens one of them at most.
    d->leftSpacer->setFixedWidth(0);
    barLayout->addWidget(d->leftSpacer);

    d->title = new CWidgetText(this);
    d->title->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    d->title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    barLayout->addWidget(d->title);

    d->rightSpacer = new QWidget(this);
    d->rightSpacer->setFixedWidth(0);
    barLayout->addWidget(d->rightSpacer);
    d->rightArea = makeArea(this, d->rightLayout);
    barLayout->addWidget(d->rightArea, 1);

    d->minimize = makeButton(22, 10, this);
    d->maximize = makeButton(23, 11, this);
    d->restore = makeButton(24, 12, this);
    d->close = makeButton(25, 13, this);
    // The order here is the order on screen. Maximise and restore can stand side by side because
    // updateButtons() shows no more than one of them.
    for (CButton *button : {d->minimize.data(), d->maximize.data(), d->restore.data(), d->close.data()})
        barLayout->addWidget(button, 0, Qt::AlignTop);

    // The window is watched for changes of its state, the two areas below for changes of their
    // size.
    if (window)
        window->installEventFilter(this);
    d->leftArea->installEventFilter(this);
    d->rightArea->installEventFilter(this);

    connect(d->minimize, &CButton::clicked, this, [this] { minimizeWindow(); });
    connect(d->maximize, &CButton::clicked, this, [this] {
        if (d->window)
            d->window->showMaximized();
    });
    connect(d->restore, &CButton::clicked, this, [this] {
        if (d->window)
            d->window->showNormal();
    });
    connect(d->close, &CButton::clicked, this, [this] {
        if (d->window)
            d->window->close();
    });
    retranslate();
    updateButtons();
}

CTitleBar::~CTitleBar()
{
    delete d;
}

void CTitleBar::setButtons(int mask)
{
    d->mask = mask;
    updateButtons();
}

int CTitleBar::buttons() const
{
    return d->mask;
}

void CTitleBar::retranslate()
{
    if (d->minimize)
        d->minimize->setToolTip(QStringLiteral("Свернуть"));
    if (d->maximize)
        d->maximize->setToolTip(QStringLiteral("Развернуть на весь экран"));
    if (d->restore)
        d->restore->setToolTip(QStringLiteral("Восстановить размер окна"));
    if (d->close)
        d->close->setToolTip(QStringLiteral("Закрыть"));
}

CWidgetIcon *CTitleBar::iconWidget() const
{
    return d->icon;
}

CWidgetText *CTitleBar::titleLabel() const
{
    return d->title;
}

QBoxLayout *CTitleBar::leftLayout() const
{
    return d->leftLayout;
}

QWidget *CTitleBar::leftArea() const
{
    return d->leftArea;
}

QWidget *CTitleBar::rightArea() const
{
    return d->rightArea;
}

QBoxLayout *CTitleBar::rightLayout() const
{
    return d->rightLayout;
}

QWidget *CTitleBar::leftSpacer() const
{
    return d->leftSpacer;
}

QWidget *CTitleBar::rightSpacer() const
{
    return d->rightSpacer;
}

CButton *CTitleBar::minimizeButton() const
{
    return d->minimize;
}

CButton *CTitleBar::maximizeButton() const
{
    return d->maximize;
}

CButton *CTitleBar::restoreButton() const
{
    return d->restore;
}

CButton *CTitleBar::closeButton() const
{
    return d->close;
}

// Full screen counts as maximised, and the one MaximizeButton bit governs both maximise and
// restore. With a mask of 7, a maximised window shows minimise, restore and close; with 5, only
// minimise and close are there in either state.
void CTitleBar::updateButtons()
{
    const bool modified = d->window && (d->window->isMaximized() || d->window->isFullScreen());
    if (d->minimize)
        d->minimize->setVisible(bool(d->mask & MinimizeButton));
    if (d->maximize)
        d->maximize->setVisible((d->mask & MaximizeButton) && !modified);
    if (d->restore)
        d->restore->setVisible((d->mask & MaximizeButton) && modified);
    if (d->close)
        d->close->setVisible(bool(d->mask & CloseButton));
    centreTitle();
}

// The title is centred in the space left to it, so it stands in the middle of the bar only if both
// sides take the same width. The narrower side gets the difference as a spacer: with 60 on the
// left and 138 on the right, the left spacer becomes 78 and the right one 0. The spacers are not
// part of either sum, or one result would feed into the next.
void CTitleBar::centreTitle()
{
    if (!d->title || !d->leftSpacer || !d->rightSpacer)
        return;
    // A title aligned to one side needs no balance, and spacers left from before would push it out
    // of place.
    if (!(d->title->alignment() & Qt::AlignHCenter)) {
        d->leftSpacer->setFixedWidth(0);
        d->rightSpacer->setFixedWidth(0);
        return;
    }
    int left = 0;
    // x() brings in the gap before the icon as well.
    if (d->icon)
        left += d->icon->x() + d->icon->sizeHint().width();
    if (d->leftArea)
        left += d->leftArea->sizeHint().width();
    left = qMax(0, left);
    int right = 0;
    // Whichever of maximise and restore is hidden adds nothing, so both can be listed.
    for (QWidget *widget :
         {static_cast<QWidget *>(d->minimize.data()), static_cast<QWidget *>(d->maximize.data()),
          static_cast<QWidget *>(d->restore.data()), static_cast<QWidget *>(d->close.data()), d->rightArea.data()})
        right += widthForCentring(widget);
    right = qMax(0, right);
    d->leftSpacer->setFixedWidth(right > left ? right - left : 0);
    d->rightSpacer->setFixedWidth(left > right ? left - right : 0);
}

// A modal window passes the request on to the window outermostWindow() finds. If only the modal
// one were minimised, the windows it blocks would stay on screen and take no input.
void CTitleBar::minimizeWindow()
{
    QWidget *window = d->window;
    if (!window)
        return;
    if (window->isModal())
        window = outermostWindow(window);
    if (window)
        window->showMinimized();
}

bool CTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == d->leftArea || watched == d->rightArea))
        centreTitle();
    else if (event->type() == QEvent::WindowStateChange && watched == d->window)
        updateButtons();
    // The events are only observed; returning true would keep them from the window and the areas.
    return false;
}

// Widths worked out in the constructor date from before the bar was laid out, so the title is
// centred again at each show.
void CTitleBar::showEvent(QShowEvent *event)
{
    CPanel::showEvent(event);
    centreTitle();
}
