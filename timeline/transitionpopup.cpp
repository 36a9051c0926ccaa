/*
 * Builds the menu of transitions once from the repository and shows it for whichever timeline
 * button asks. The constructor runs build(), which fills the item, folder, icon and text tables,
 * and then retranslateUi(), which gives the buttons their texts. showFor() stores the asking
 * button in m_button, marks its transition and opens the menu. A pick or the apply-to-all row ends
 * in choose() or applyToAll(), which hide the popup and then tell that button; onHidden() forgets
 * it.
 */
#include "timeline/transitionpopup.h"

#include "foundation/propertykeys.h"
#include "library/builtinnames.h"
#include "library/mediafolder.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "properties/iplayerpause.h"
#include "storage/transitionsrepository.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "timeline/transitionpopupsubmenubutton.h"
#include "uilib/csystemtools.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cborder.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kItemStyle = 16;
constexpr int kRandomItemStyle = 1013;
constexpr int kApplyToAllStyle = 1012;
constexpr int kMarginMetric = 1011;
constexpr int kTallestItem = 40;
constexpr int kDefaultItemHeight = 27;
const QSize kItemIconSize(24, 24);
// Dynamic property that ties an item inside a submenu to its folder's uuid; top-level items don't
// carry it, so reading it from them gives an empty string.
const char kFolderProperty[] = "FolderButtonUuid";

// Folders every item sits in, or the library's own groupings: they never become submenus.
bool isPlainFolder(const QString &uuid)
{
    static const QStringList plain{QString(MediaItemsUuids::TransitionsFolder), QString(MediaItemsUuids::AllFolder),
                                   QString(MediaItemsUuids::FavoritesFolder),
                                   QStringLiteral("{b896e96e-35bf-11e9-b210-d663bd873d93}"),
                                   QStringLiteral("{cbd34758-3145-11e9-8fb3-d663bd873d93}")};
    for (const QString &p : plain) {
        if (uuid.compare(p, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TransitionPopup *TransitionPopup::instance()
{
    // Held by a guarded pointer: the main window owns the popup and may go first.
    static QPointer<TransitionPopup> popup;
    // The pointer turns null when the popup is destroyed, so the next call builds a new one
    // instead of returning a dangling address.
    if (!popup)
        popup = new TransitionPopup(CSystemTools::instance().mainWindow());
    return popup;
}

TransitionPopup::TransitionPopup(QWidget *parent)
    : CWindowMenu(Qt::Vertical, parent)
{
    // On a low screen the popup takes the room beside its button and scrolls the rest; the items move
    // into the scrolled part before there are any.
    enableScrolling(ScrollVertical, kThemedScrollView);
    m_applyToAll = addButton(kApplyToAllStyle, QStringLiteral(":/svg/transition-icon-applytoall.svg"));
    connect(m_applyToAll, &CButton::clicked, this, &TransitionPopup::applyToAll);
    IPlayerPause::pauseWhenShown(this);
    connect(this, &CWidgetBase::hided, this, &TransitionPopup::onHidden);
    setCloseOnItemClick(false);
    build();
    if (border())
        border()->setWidth(0);
    if (Cpalette *palette = Cpalette::current())
        m_margin = palette->metric(kMarginMetric);
    // Needs build() to have run: the buttons are created without text and get it from the entries
    // build() collected.
    retranslateUi();
}

TransitionPopup::~TransitionPopup() = default;

CButton *TransitionPopup::folderButton(const QString &folderUuid) const
{
    return m_folders.value(folderUuid);
}

void TransitionPopup::build()
{
    // The tables are filled once; with no items loaded the guard stays open and another call reads
    // the repository again.
    if (!m_items.isEmpty())
        return;
    TransitionsRepository repository;
    QVector<MediaFolder> folders;
    QVector<MediaLibraryItem> items;
    repository.loadFolders(folders);
    repository.loadItems(items);

    QMap<QString, MediaFolder> folderTable;
    for (const MediaFolder &folder : qAsConst(folders)) {
        if (!isPlainFolder(folder.uuid))
            folderTable.insert(folder.uuid, folder);
    }

    // Next row from the top. Inserting at a running index keeps the repository's order above the
    // apply-to-all row the constructor has already added. Items A, B, C, D with B and C in one
    // named folder give the rows A, folder, D, and B and C go into the folder's submenu.
    int index = 0;
    for (const MediaLibraryItem &item : qAsConst(items)) {
        const bool random = item.uuid.compare(SimpleTimelineTransitionButton::RandomUuid, Qt::CaseInsensitive) == 0;
        auto *button = new CButton(random ? kRandomItemStyle : kItemStyle, QString(), this);
        button->setCheckable(true);
        button->setExclusive(false);
        const QString icon = item.properties.value(PropertyKeys::IconPath).toString();
        button->setIcon(icon);
        // The shipped pictures are drawn large; the menu shows them at a row's size.
        button->setIconSize(kItemIconSize);
        m_iconPaths.insert(item.uuid, icon);
        m_items.insert(item.uuid, button);
        m_texts.append({button, item.untranslatedTitle, item.translationContext});
        const QString uuid = item.uuid;
        // The uuid is captured by value because the loaded items are gone once build() returns.
        connect(button, &CButton::toggled, this, [this, uuid] { choose(uuid); });

        QString folderUuid;
        // The first listed folder that may become a submenu wins; an item with none stays at the
        // top level.
        for (const QString &candidate : item.folders) {
            if (folderTable.contains(candidate)) {
                folderUuid = candidate;
                break;
            }
        }
        if (folderUuid.isEmpty()) {
            itemLayout()->insertWidget(index++, button);
            continue;
        }
        TransitionPopupSubmenuButton *folderButton = m_folders.value(folderUuid);
        // A folder gets its row when its first item turns up, so it stands at that item's place
        // and a folder without items never shows.
        if (!folderButton) {
            const MediaFolder &folder = folderTable[folderUuid];
            folderButton = new TransitionPopupSubmenuButton(this);
            folderButton->setIcon(folder.iconPath);
            folderButton->setIconSize(kItemIconSize);
            m_iconPaths.insert(folderUuid, folder.iconPath);
            m_folders.insert(folderUuid, folderButton);
            m_texts.append({folderButton, folder.title, folder.translationContext});
            itemLayout()->insertWidget(index++, folderButton);
        }
        folderButton->menu()->addWidget(button);
        button->setProperty(kFolderProperty, folderUuid);
    }
}

void TransitionPopup::retranslateUi()
{
    CWindowMenu::retranslateUi();
    for (const TextEntry &entry : qAsConst(m_texts)) {
        if (entry.button)
            entry.button->setText(translateBuiltinName(entry.context, entry.name));
    }
}

void TransitionPopup::showFor(SimpleTimelineTransitionButton *button)
{
    m_button = button;
    if (!button)
        return;
    QString current = button->transition();
    // An edge without a transition is shown as the None item.
    if (current.isEmpty())
        current = SimpleTimelineTransitionButton::NoneUuid;

    QString currentFolder;
    // The scan is linear because the map's own lookup is case-sensitive, and uuids here are
    // compared without regard to case.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const bool on = it.key().compare(current, Qt::CaseInsensitive) == 0;
        it.value()->setChecked(on);
        if (on)
            currentFolder = it.value()->property(kFolderProperty).toString();
    }
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it)
        it.value()->setChecked(!currentFolder.isEmpty() && it.key() == currentFolder);

    QString name;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (it.key().compare(current, Qt::CaseInsensitive) == 0)
            name = it.value()->text();
    }
    // This text names the current item, so it is set on each showing rather than kept in m_texts.
    m_applyToAll->setText(QStringLiteral("Применить «%1» ко всем").arg(name));

    const QRect anchor = globalRect(button);
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        fitItemHeights(screen->availableGeometry().height());
    showNextTo(anchor, 1, Qt::AlignHCenter, true, QPoint(m_margin, 0));
    addPassThroughWidget(button);
}

void TransitionPopup::fitItemHeights(int availableHeight)
{
    if (availableHeight == m_lastAvailableHeight)
        return;
    m_lastAvailableHeight = availableHeight;
    // The menu's own rows (items, folders, apply to all), and every button of the menu and its submenus.
    QList<CButton *> direct;
    for (int i = 0; i < itemLayout()->count(); ++i) {
        if (auto *button = qobject_cast<CButton *>(itemLayout()->itemAt(i)->widget()))
            direct.append(button);
    }
    // Submenu rows get the same height but don't count in the division below, since they take no
    // room in the main menu.
    QList<CButton *> all = direct;
    for (TransitionPopupSubmenuButton *folder : qAsConst(m_folders)) {
        QBoxLayout *rows = folder->menu()->itemLayout();
        for (int i = 0; i < rows->count(); ++i) {
            if (auto *button = qobject_cast<CButton *>(rows->itemAt(i)->widget()))
                all.append(button);
        }
    }
    const int first = direct.isEmpty() ? kDefaultItemHeight : direct.first()->sizeHint().height();
    const int chrome = 2 * ((border() ? border()->shadowSize() + border()->width() : 0));
    int height = kTallestItem;
    // With chrome 0 and 30 rows, a height of 900 is less than 30 * 40 = 1200, so each row gets 900
    // / 30 = 30. At 600 the share is only 20, and a first row with a hint of 27 holds the height
    // at 27; the rows that don't fit are scrolled.
    if (!direct.isEmpty() && availableHeight < chrome + direct.size() * kTallestItem)
        height = std::max(first, std::min(kTallestItem, (availableHeight - chrome) / int(direct.size())));
    for (CButton *button : qAsConst(all))
        button->setFixedHeight(height);
}

void TransitionPopup::choose(const QString &uuid)
{
    // Taken before hide(), because onHidden() clears m_button when the popup goes.
    SimpleTimelineTransitionButton *button = m_button;
    hide();
    if (!button)
        return;
    const bool random = uuid.compare(SimpleTimelineTransitionButton::RandomUuid, Qt::CaseInsensitive) == 0;
    // Random is announced even when the edge already has it; another item only when it differs
    // from the present one.
    if (random || uuid != button->transition())
        button->announceChoice(uuid);
}

void TransitionPopup::applyToAll()
{
    SimpleTimelineTransitionButton *button = m_button;
    hide();
    if (!button)
        return;
    QString current = button->transition();
    if (current.isEmpty())
        current = SimpleTimelineTransitionButton::NoneUuid;
    button->announceApplyToAll(current);
}

void TransitionPopup::onHidden()
{
    if (!m_button)
        return;
    SimpleTimelineTransitionButton *button = m_button;
    removePassThroughWidget(button);
    // Cleared before the button is unchecked, so code that reacts to the change finds button()
    // null.
    m_button = nullptr;
    button->setCheckedNotify(false);
}

SimpleTimelineTransitionButton *TransitionPopup::button() const
{
    return m_button;
}
