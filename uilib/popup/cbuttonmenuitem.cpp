/*
 * Ties a button's checked state to the visibility of a popup menu that it creates. In click mode a
 * toggle opens or closes the menu, in hover mode the Enter event opens it, and otherwise code has
 * to call showMenu(). Opening asks aboutToShowMenu(), which can refuse, and then places the menu
 * beside the button at the stored offset. The menu's showed and hided signals set the check mark
 * in turn, so it follows the menu even when something else closes it.
 */
#include "uilib/popup/cbuttonmenuitem.h"

#include "uilib/helpers/uihelpers.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/style/cpalette.h"

#include <QBoxLayout>
#include <QEvent>

class CButtonMenuItem::Private
{
public:
    CButtonMenuItem *button = nullptr;
    CWindowMenu *menu = nullptr;
    int openMode = OpenOnClick;
    int popupSide = Below;
    int popupAlignment = Qt::AlignLeft;
    QPoint popupOffset;
};

CButtonMenuItem::CButtonMenuItem(int styleType, int openMode, int popupSide, int popupAlignment, QWidget *parent,
                                 bool skipStyle)
    : CButton(styleType, parent, true)
    , d(new Private)
{
    d->button = this;
    d->openMode = openMode;
    d->popupSide = popupSide;
    d->popupAlignment = popupAlignment;
    setCheckable(true);
    d->menu = new CWindowMenu(Qt::Vertical, this);
    // A second click on the button while its menu is open reaches the button.
    d->menu->addPassThroughWidget(this);
    if (openMode == OpenOnClick) {
        connect(this, &CButton::toggled, this, [this](bool checked) {
            if (checked)
                showMenu();
            else if (isMenuVisible())
                closeMenu();
        });
    }
    // setChecked emits toggled only on a change, so after a click, when the button is already
    // checked, this does not start showMenu() again.
    connect(d->menu, &CWidgetBase::showed, this, [this] { setChecked(true); });
    connect(d->menu, &CWidgetBase::hided, this, [this] {
        setChecked(false);
        menuHidden();
    });
    connect(this, &CWidgetBase::hided, this, [this] {
        if (isMenuVisible())
            closeMenu();
    });
    if (!skipStyle)
        CButtonMenuItem::applyStyle();
}

CButtonMenuItem::~CButtonMenuItem()
{
    // The menu dies after this block: its hiding must not call back into a half-destroyed button.
    disconnect(d->menu, nullptr, this, nullptr);
    // These are the button's own toggled and hided handlers. They read d, which is freed next,
    // while the base destructors still have to run.
    disconnect(this, nullptr, this, nullptr);
    delete d;
}

CWindowMenu *CButtonMenuItem::menu() const
{
    return d->menu;
}

bool CButtonMenuItem::isMenuVisible() const
{
    return d->menu && d->menu->isVisible();
}

int CButtonMenuItem::openMode() const
{
    return d->openMode;
}

QPoint CButtonMenuItem::popupOffset() const
{
    return d->popupOffset;
}

void CButtonMenuItem::showMenu()
{
    if (isMenuVisible() || !isVisible() || !isEnabled())
        return;
    bool allow = true;
    aboutToShowMenu(&allow);
    if (!allow)
        return;
    // The anchor is the button's global rectangle without its margins, so the offset counts from
    // the inner edge.
    const QRect anchor = globalRect(this).marginsRemoved(margins());
    d->menu->showNextTo(anchor, d->popupSide, d->popupAlignment, true, d->popupOffset);
}

void CButtonMenuItem::closeMenu()
{
    if (isMenuVisible())
        d->menu->close();
}

void CButtonMenuItem::clearMenu()
{
    if (isVisible() && isMenuVisible())
        closeMenu();
    clearLayout(d->menu->itemLayout());
}

void CButtonMenuItem::refreshPopupOffset()
{
    // During the constructor of this class the cast fails even for a combo box, whose own part
    // does not exist yet. CComboBase therefore skips the styling there and runs it from its own
    // constructor.
    Cpalette *palette = Cpalette::current();
    if (qobject_cast<CComboBase *>(this)) {
        const QSize size = palette->defaultSize(1);
        d->popupOffset = QPoint(size.width(), size.height());
    } else {
        const int m = palette->metric(10);
        d->popupOffset = QPoint(-m, m);
    }
}

void CButtonMenuItem::applyStyle()
{
    refreshPopupOffset();
    CButton::applyStyle();
}

void CButtonMenuItem::aboutToShowMenu(bool *)
{
}

void CButtonMenuItem::menuHidden()
{
}

bool CButtonMenuItem::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Consumed here, the mouse events do not reach CButton, so a press neither toggles nor
        // clicks the button.
        if (d->openMode != OpenOnClick) {
            event->accept();
            return true;
        }
        break;
    // Enter still goes on to CButton below, so the base class handles the hover as well.
    case QEvent::Enter:
        if (d->openMode == OpenOnHover)
            showMenu();
        break;
    default:
        break;
    }
    return CButton::event(event);
}
