/*
 * Lays out a popup's items in one row or column, optionally inside a scroll area, and drives them
 * by mouse and keyboard. A child watcher reports items that come, go or are entered: plain buttons
 * and lists get connections that close the popups, while submenu buttons are kept in a list of
 * their own. Entering an item starts a timer, and when it fires the submenus are opened or closed
 * by what lies under the cursor. Keys move one current item, which the mouse shares. The watcher,
 * the item layout and the scroll area must change together, which enableScrolling() does.
 */
#include "uilib/popup/cwindowmenu.h"

#include "uilib/anim/canimationwheel.h"
#include "uilib/csystemtools.h"
#include "uilib/events/ceventchildren.h"
#include "uilib/popup/cbuttonmenuitem.h"
#include "uilib/scroll/cscrollarea.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgetbase.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QHash>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>
#include <QTimer>

class CWindowMenu::Private
{
public:
    CWindowMenu *window = nullptr;
    CEventChildren *watcher = nullptr;
    QList<QPointer<CButtonMenuItem>> submenuItems;
    // The item entered last, waiting for the submenu delay; cleared once the delay has been dealt
    // with.
    QPointer<QWidget> enteredItem;
    QTimer submenuTimer;
    bool closeOnItemClick = true;
    QBoxLayout *itemLayout = nullptr;
    CScrollArea *scrollArea = nullptr;
    CWidgetBase *scrolledWidget = nullptr;
    // An item to scroll to that was requested while the menu was hidden. It is taken up when the
    // menu is being shown.
    QPointer<QWidget> pendingVisibleItem;
    // The current item of the keyboard, which the mouse moves as well. It becomes null by itself
    // when the button is deleted.
    QPointer<CButton> keyboardItem;
    // The connections each item got when it came, so that its leaving takes exactly those away.
    QHash<QWidget *, QList<QMetaObject::Connection>> itemConnections;

    void itemAdded(QWidget *widget)
    {
        // Items moving into the scroll area are reported again: they keep what they have.
        auto *submenu = qobject_cast<CButtonMenuItem *>(widget);
        if (itemConnections.contains(widget) || (submenu && submenuItems.contains(submenu)))
            return;
        // A submenu button gets no closing connections: a click on it must leave the popups open
        // for its own menu.
        if (submenu) {
            submenuItems.append(submenu);
            return;
        }
        // Any other widget gets an entry even if no connection follows, which marks it as known
        // for the test above.
        QList<QMetaObject::Connection> &connections = itemConnections[widget];
        if (auto *button = qobject_cast<CButton *>(widget)) {
            connections << QObject::connect(button, &CButton::clicked, window, [this] {
                if (closeOnItemClick)
                    closeAllPopups();
            });
            // clicked alone would miss a checkable item that is checked by code, and toggled alone
            // would miss a click that leaves the check state as it is.
            connections << QObject::connect(button, &CButton::toggled, window, [this](bool checked) {
                if (checked && closeOnItemClick)
                    closeAllPopups();
            });
        } else if (auto *list = qobject_cast<QListView *>(widget)) {
            connections << QObject::connect(list, &QAbstractItemView::clicked, window, [this] {
                if (closeOnItemClick)
                    closeAllPopups();
            });
        }
    }

    void itemRemoved(QWidget *widget)
    {
        // The loop runs backwards because removing an entry shifts those after it. Entries whose
        // button has died are dropped on the way.
        for (int i = submenuItems.size() - 1; i >= 0; --i) {
            if (submenuItems.at(i) == widget || !submenuItems.at(i))
                submenuItems.removeAt(i);
        }
        // The widget may be half destroyed, so here it serves merely as a key. take() also forgets
        // the address, so a later widget at the same address is set up as a new one.
        for (const QMetaObject::Connection &connection : itemConnections.take(widget))
            QObject::disconnect(connection);
    }

    void itemEntered(QWidget *widget)
    {
        enteredItem = widget;
        // Starting again resets the delay, so while the cursor runs across several items only the
        // last one counts.
        submenuTimer.start();
        // The keyboard goes on from where the cursor is, and only one item looks hovered.
        if (auto *button = qobject_cast<CButton *>(widget); button && isNavigable(button))
            reach(button);
    }

    // isVisibleTo() also holds while the menu itself is hidden. isVisible() would reject all items
    // when setKeyboardItem() is called before the menu opens.
    bool isNavigable(const CButton *button) const { return button->isEnabled() && button->isVisibleTo(window); }

    // The enabled, shown buttons of the item layout, in their order.
    QList<CButton *> navigableItems() const
    {
        QList<CButton *> items;
        for (int i = 0; i < itemLayout->count(); ++i) {
            auto *button = qobject_cast<CButton *>(itemLayout->itemAt(i)->widget());
            if (button && isNavigable(button))
                items.append(button);
        }
        return items;
    }

    // Keyboard focus shows the item hovered (the button's focus-hover look) and routes the keys of
    // the open popup through it to the menu.
    void reach(CButton *button)
    {
        if (keyboardItem && keyboardItem != button && keyboardItem->hasFocus())
            keyboardItem->clearFocus();
        keyboardItem = button;
        if (!button)
            return;
        button->setFocusHover(1);
        button->setFocus(Qt::OtherFocusReason);
        // Before the menu is shown the layouts are not final; ensureItemVisible() covers that case
        // with a pending item.
        if (scrollArea && window->isVisible())
            scrollNow(button);
    }

    bool navigate(int key)
    {
        const QList<CButton *> items = navigableItems();
        if (items.isEmpty())
            return false;
        // This is -1 when there is no current item or when it has since been disabled or hidden.
        // Down then starts at the first item and Up at the last.
        const int at = keyboardItem ? items.indexOf(keyboardItem.data()) : -1;
        int next = at;
        switch (key) {
        case Qt::Key_Down:
            next = at < 0 ? 0 : (at + 1) % items.size();
            break;
        case Qt::Key_Up:
            // Adding the size keeps the remainder from going negative: of 3 items, Up from 0 gives
            // (0 + 3 - 1) % 3 = 2, and Down from 2 gives 3 % 3 = 0.
            next = at < 0 ? items.size() - 1 : (at + items.size() - 1) % items.size();
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = items.size() - 1;
            break;
        default:
            return false;
        }
        reach(items.at(next));
        takeHighlightFromTheCursor(items.at(next));
        return true;
    }

    // The item under the cursor looks hovered too; a key moves the one highlight away from it, as
    // the cursor's next move over an item brings it back there (Enter, see itemEntered).
    void takeHighlightFromTheCursor(CButton *reached)
    {
        for (int i = 0; i < itemLayout->count(); ++i) {
            auto *button = qobject_cast<CButton *>(itemLayout->itemAt(i)->widget());
            if (!button || button == reached || !button->isHovered())
                continue;
            button->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
            // Else the hover correction takes this Leave for one Qt lost and enters the item again.
            CSystemTools::instance().hoverLeftOnPurpose(button);
        }
    }

    bool pressKeyboardItem()
    {
        CButton *button = keyboardItem.data();
        // False hands the key on to the base class, see keyPressEvent().
        if (!button || !isNavigable(button))
            return false;
        if (auto *submenu = qobject_cast<CButtonMenuItem *>(button))
            submenu->showMenu();
        else
            button->click();
        // click() emits clicked like a mouse click, so the closing from itemAdded() and the
        // callbacks of addAction() run for the keyboard too.
        return true;
    }

    // Closes the open submenus except the one whose menu is keepWindow or whose button is
    // keepItem; with both null all of them close. A submenu that hides closes its own submenus in
    // the same way, so a whole chain folds up.
    void closeSubmenus(const QWidget *keepWindow, const QWidget *keepItem)
    {
        for (const QPointer<CButtonMenuItem> &item : submenuItems) {
            if (!item || item == keepItem || !item->isMenuVisible())
                continue;
            if (keepWindow && item->menu() == keepWindow)
                continue;
            item->closeMenu();
        }
    }

    void submenuDelayPassed()
    {
        if (!enteredItem)
            return;
        // The cursor may have moved on during the delay, so the decision rests on where it is now.
        // If no widget of the application is under it, open submenus stay as they are.
        QWidget *under = QApplication::widgetAt(QCursor::pos());
        if (under == enteredItem) {
            closeSubmenus(nullptr, enteredItem);
            if (auto *submenu = qobject_cast<CButtonMenuItem *>(enteredItem.data()))
                submenu->showMenu();
        } else if (under) {
            // Moving into an open submenu keeps it open.
            closeSubmenus(under->window(), nullptr);
        }
        // Without a new Enter, another timeout finds nothing to do.
        enteredItem = nullptr;
    }

    void scrollPendingItem()
    {
        // Taken and cleared first: both WinIdChange and the show event can ask for this scroll,
        // and whichever comes second finds nothing pending. The guarded copy skips an item deleted
        // before the next turn.
        QPointer<QWidget> item = pendingVisibleItem;
        pendingVisibleItem = nullptr;
        // While the menu is being shown its scroll area has not been placed yet: the scroll follows
        // on the next turn of the event loop, before anything is painted.
        QTimer::singleShot(0, window, [this, item] {
            if (item && scrollArea)
                scrollNow(item);
        });
    }

    void scrollNow(QWidget *item)
    {
        // The scroll range comes from the layouts: bring them up to date first.
        if (QLayout *layout = window->layout())
            layout->activate();
        if (QLayout *layout = scrolledWidget->layout())
            layout->activate();
        scrollArea->ensureWidgetVisible(item, kEnsureVisibleMargin, kEnsureVisibleMargin);
    }
};

CWindowMenu::CWindowMenu(int styleType, Qt::Orientation orientation, QWidget *parent, int shadowType, bool skipStyle)
    : CWindowPopup(styleType, 0, parent, shadowType, true)
    , d(new Private)
{
    d->window = this;
    // The watcher exists before any item is added, so the first items are reported as well.
    d->watcher = new CEventChildren(
        CEventChildren::WatchAdded | CEventChildren::WatchRemoved | CEventChildren::WatchEnter, contentWidget(), this);
    d->itemLayout = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    d->itemLayout->setContentsMargins(0, 0, 0, 0);
    d->itemLayout->setSpacing(0);
    contentWidget()->setLayout(d->itemLayout);
    d->submenuTimer.setSingleShot(true);
    connect(d->watcher, &CEventChildren::childWidgetAdded, this, [this](QWidget *widget) { d->itemAdded(widget); });
    connect(d->watcher, &CEventChildren::childWidgetRemoved, this, [this](QWidget *widget) { d->itemRemoved(widget); });
    connect(d->watcher, &CEventChildren::childWidgetEntered, this, [this](QWidget *widget) { d->itemEntered(widget); });
    connect(&d->submenuTimer, &QTimer::timeout, this, [this] { d->submenuDelayPassed(); });
    // Submenus are windows of their own and have to be closed when this menu goes.
    connect(this, &CWidgetBase::hided, this, [this] { d->closeSubmenus(nullptr, nullptr); });
    // The base class was told to skip its styling, so it happens here once, after the timer and
    // the layout exist.
    if (!skipStyle)
        CWindowMenu::applyStyle();
}

CWindowMenu::CWindowMenu(Qt::Orientation orientation, QWidget *parent, int shadowType, bool skipStyle)
    : CWindowMenu(3, orientation, parent, shadowType, skipStyle)
{
}

CWindowMenu::~CWindowMenu()
{
    // The watcher must not report the items that die with the menu to a private block that is gone.
    delete d->watcher;
    delete d;
}

void CWindowMenu::applyStyle()
{
    setSubmenuDelay(Cpalette::current()->metric(11));
    CWindowPopup::applyStyle();
}

void CWindowMenu::addWidget(QWidget *widget)
{
    d->itemLayout->addWidget(widget, 0);
}

CButton *CWindowMenu::addButton(int styleType, const QString &iconName)
{
    // Made without a parent: by the time the layout gives it one, it is a complete CButton, which
    // the casts in itemAdded() depend on.
    auto *button = new CButton(styleType, iconName, nullptr);
    addWidget(button);
    return button;
}

CButton *CWindowMenu::addItem(const QString &iconName, const QString &text, int styleType)
{
    CButton *button = addButton(styleType, QString());
    button->setIcon(iconName);
    button->setText(text);
    return button;
}

CButton *CWindowMenu::addAction(const QString &iconName, const QString &text, std::function<void()> callback,
                                int styleType)
{
    CButton *button = addItem(iconName, text, styleType);
    // An exception must not leave an event handler, so an empty callback simply does nothing.
    connect(button, &CButton::clicked, this, [callback = std::move(callback)] {
        if (callback)
            callback();
    });
    return button;
}

QBoxLayout *CWindowMenu::itemLayout() const
{
    // enableScrolling() replaces this layout and deletes the old one, so callers should ask again
    // instead of keeping the pointer.
    return d->itemLayout;
}

QScrollArea *CWindowMenu::scrollArea() const
{
    // Null until enableScrolling() has been called.
    return d->scrollArea;
}

void CWindowMenu::setCloseOnItemClick(bool close)
{
    d->closeOnItemClick = close;
}

bool CWindowMenu::closeOnItemClick() const
{
    return d->closeOnItemClick;
}

void CWindowMenu::setSubmenuDelay(int ms)
{
    d->submenuTimer.setInterval(ms);
}

QTimer *CWindowMenu::submenuTimer() const
{
    return &d->submenuTimer;
}

void CWindowMenu::enableScrolling(int flags, int scrollAreaStyleType)
{
    // Scrolling is set up once; a second call leaves the first flags and style in force.
    if (d->scrollArea)
        return;
    d->scrolledWidget = new CWidgetBase(this);
    // The watcher changes over before the items move. Otherwise their leaving the content widget
    // would be reported as a removal and take their connections away.
    d->watcher->setWatched(d->scrolledWidget);
    d->scrolledWidget->setFocusPolicy(Qt::NoFocus);
    d->scrolledWidget->setAutoFillBackground(false);
    // The items move into a new layout of the same direction on the scrolled widget; the watcher
    // already follows that widget and knows them.
    QWidget *content = contentWidget();
    auto *moved = new QBoxLayout(d->itemLayout->direction(), d->scrolledWidget);
    moved->setContentsMargins(0, 0, 0, 0);
    moved->setSpacing(0);
    while (QLayoutItem *item = d->itemLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // addWidget() makes a new layout item for the widget, so the old wrapper is deleted.
            // Spacers and nested layouts have no widget and move over as they are.
            moved->addWidget(widget, 0);
            delete item;
        } else {
            moved->addItem(item);
        }
    }
    // A widget holds one layout at a time: the old one must be gone before the column layout can
    // be installed on the content widget.
    delete d->itemLayout;
    d->itemLayout = moved;

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    d->scrollArea = new CScrollArea(scrollAreaStyleType, content);
    column->addWidget(d->scrollArea);
    // The scrolled widget already has its layout at this point, which QScrollArea requires for
    // showing it properly. From here on the scroll area owns it.
    d->scrollArea->setWidget(d->scrolledWidget);
    d->scrollArea->setAutoSizeEnabled(true);
    d->scrolledWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (!(flags & ScrollHorizontal))
        d->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!(flags & ScrollVertical))
        d->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A test for equality, not for a bit: the wheel turns sideways only when horizontal is the
    // sole direction.
    if (flags == ScrollHorizontal)
        d->scrollArea->wheelAnimation()->setOrientationSwapped(true);
}

void CWindowMenu::ensureItemVisible(QWidget *item)
{
    if (!d->scrollArea || !item)
        return;
    if (isVisible()) {
        d->scrollNow(item);
        return;
    }
    // A later request replaces an earlier one, so the last item asked for is the one scrolled to.
    d->pendingVisibleItem = item;
}

bool CWindowMenu::event(QEvent *event)
{
    if (event->type() == QEvent::WinIdChange && d->pendingVisibleItem)
        d->scrollPendingItem();
    return CWindowPopup::event(event);
}

void CWindowMenu::setKeyboardItem(QWidget *item)
{
    auto *button = qobject_cast<CButton *>(item);
    // A widget that is not a button, or a disabled or hidden one, clears the current item, and the
    // next arrow key starts from an end of the menu.
    d->reach(button && d->isNavigable(button) ? button : nullptr);
}

QWidget *CWindowMenu::keyboardItem() const
{
    return d->keyboardItem.data();
}

void CWindowMenu::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Return and the keypad's Enter press the current item; other keys go to navigate(), which
    // refuses those it does not know. What is refused reaches the popup's own handling.
    const bool handled = (key == Qt::Key_Return || key == Qt::Key_Enter) ? d->pressKeyboardItem() : d->navigate(key);
    if (handled) {
        event->accept();
        return;
    }
    CWindowPopup::keyPressEvent(event);
}

void CWindowMenu::showEvent(QShowEvent *event)
{
    // This covers a menu whose native window already exists, when no WinIdChange comes before it
    // is shown again.
    if (d->pendingVisibleItem)
        d->scrollPendingItem();
    CWindowPopup::showEvent(event);
}
