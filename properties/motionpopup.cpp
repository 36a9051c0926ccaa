/*
 * Builds a menu of motion entries from the effect repository and turns a click into a request
 * signal on the button that opened it. showFor remembers that button and marks its current motion;
 * onEntryToggled or applyToAll then hides the menu and emits through the button. Hiding ends the
 * session: onHidden unchecks the button and forgets it, so each handler copies the pointer before
 * it hides. The entries are thrown away and made again on every retranslation, while the
 * apply-to-all item stays.
 */
#include "properties/motionpopup.h"

#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"
#include "properties/iplayerpause.h"
#include "properties/motionpopupbutton.h"
#include "storage/effectrepository.h"
#include "uilib/csystemtools.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cborder.h"

#include <QBoxLayout>

namespace {

constexpr int kEntryStyle = 16;
constexpr int kRandomEntryStyle = 1013;
constexpr int kApplyAllStyle = 1012;

} // namespace

const QString MotionPopup::NoEffectUuid = QStringLiteral("{248bb39a-17aa-11e9-ab14-d663bd873d93}");
const QString MotionPopup::RandomUuid = QStringLiteral("{4809C2DA-E18D-44F5-8F25-F8298C3D3EEB}");

MotionPopup *MotionPopup::instance()
{
    // Held by a guarded pointer: the main window owns the popup and may go first.
    static QPointer<MotionPopup> popup;
    if (!popup)
        popup = new MotionPopup(CSystemTools::instance().mainWindow());
    return popup;
}

MotionPopup::MotionPopup(QWidget *parent)
    : CWindowMenu(Qt::Vertical, parent)
{
    // On a low screen the popup takes the room beside its button and scrolls the rest; the items move
    // into the scrolled part before there are any.
    enableScrolling(ScrollVertical, kThemedScrollView);
    m_applyAllButton = addItem(QStringLiteral(":/svg/transition-icon-applytoall.svg"), QString(), kApplyAllStyle);
    connect(m_applyAllButton, &CButton::clicked, this, &MotionPopup::applyToAll);
    IPlayerPause::pauseWhenShown(this);
    connect(this, &CWidgetBase::hided, this, &MotionPopup::onHidden);
    // The handlers hide the menu themselves, after they have copied what they still need from it.
    setCloseOnItemClick(false);
    border()->setWidth(0);
    if (Cpalette *palette = Cpalette::current())
        m_anchorOffset = palette->metric(1011);
    // This also makes the entries for the first time, so the apply-to-all item must already be in
    // the layout.
    retranslateUi();
}

MotionPopup::~MotionPopup() = default;

void MotionPopup::retranslateUi()
{
    CWindowMenu::retranslateUi();
    rebuildEntries();
}

// Makes all entries anew with their current titles and icons. The new entries carry no choice
// until the next showFor marks one. The plain pointers are cleared first, since the buttons they
// point to are deleted here.
void MotionPopup::rebuildEntries()
{
    m_noEffectButton = nullptr;
    m_randomButton = nullptr;
    qDeleteAll(m_buttonByUuid);
    m_buttonByUuid.clear();
    m_iconByUuid.clear();

    QVector<MediaLibraryItem> items;
    {
        EffectRepository repository;
        repository.loadItems(items);
    }
    QBoxLayout *layout = itemLayout();
    for (const MediaLibraryItem &item : qAsConst(items)) {
        const bool isNoEffect = item.uuid == NoEffectUuid;
        const bool isRandom = item.uuid == RandomUuid;
        // The two special entries are recognised by uuid whatever their folder; other items must
        // lie in the motion folder.
        if (!isNoEffect && !isRandom && !item.folders.contains(MediaItemsUuids::MotionFolder))
            continue;
        auto *entry = new CButton(kEntryStyle, QString(), nullptr);
        if (isNoEffect) {
            m_noEffectButton = entry;
            layout->insertWidget(0, entry);
        } else if (isRandom) {
            m_randomButton = entry;
            entry->setStyleType(kRandomEntryStyle);
            layout->insertWidget(1, entry);
        } else {
            // One before the end keeps the last item of the layout last. With "No effect" at 0 and
            // that item at 1, the count is 2 and a motion goes in at 1; the next goes in at 2, so
            // motions keep the repository's order.
            layout->insertWidget(layout->count() - 1, entry);
        }
        entry->setText(item.displayTitle());
        entry->setCheckable(true);
        // A click on the checked "Random" entry draws again, so only that one may be clicked while checked.
        entry->setExclusive(entry != m_randomButton);
        const QString iconPath = item.properties.value(PropertyKeys::IconPath).toString();
        m_iconByUuid.insert(item.uuid, iconPath);
        entry->setIcon(iconPath);
        m_buttonByUuid.insert(item.uuid, entry);
        connect(entry, &CButton::toggled, this, [this, entry, uuid = item.uuid] { onEntryToggled(entry, uuid); });
    }
}

QString MotionPopup::iconPathForEffect(const QString &uuid)
{
    // The first call creates the popup, and so loads the repository, even if no button has opened
    // it.
    return instance()->m_iconByUuid.value(uuid);
}

QString MotionPopup::currentOf(MotionPopupButton *button) const
{
    const QString current = button->currentMotionEffect();
    // An empty answer counts as "No effect", so that entry is checked and apply to all sends its
    // uuid.
    return current.isEmpty() ? NoEffectUuid : current;
}

void MotionPopup::showFor(MotionPopupButton *button)
{
    m_button = button;
    if (!m_button)
        return;
    const QString current = currentOf(m_button);
    // For a uuid that has no entry nothing is checked, and the name in the apply-to-all text stays
    // empty.
    for (auto it = m_buttonByUuid.cbegin(); it != m_buttonByUuid.cend(); ++it)
        it.value()->setChecked(it.key() == current);
    CButton *currentEntry = m_buttonByUuid.value(current);
    m_applyAllButton->setText(
        QStringLiteral("Применить «%1» ко всем").arg(currentEntry ? currentEntry->text() : QString()));
    showNextTo(globalRect(m_button), 1, 4, true, QPoint(m_anchorOffset, 0), 1);
}

void MotionPopup::onEntryToggled(CButton *entry, const QString &uuid)
{
    if (!m_button) {
        hide();
        return;
    }
    // A click on the already checked "Random" entry unchecks it; checking it again keeps it marked
    // while the request goes out once more.
    if (entry == m_randomButton)
        entry->setChecked(true);
    // Hiding leads to onHidden, which clears m_button. The guarded copy outlives that and turns
    // null if the button itself is deleted.
    const QPointer<MotionPopupButton> button = m_button;
    hide();
    if (button)
        emit button->changeClipPropertyRequest(button->clip() ? button->clip()->uuid() : QString(),
                                               PropertyKeys::MotionEffects, QVariant(uuid));
}

void MotionPopup::applyToAll()
{
    if (!m_button) {
        hide();
        return;
    }
    const QString current = currentOf(m_button);
    const QPointer<MotionPopupButton> button = m_button;
    hide();
    if (button)
        emit button->changeClipPropertyRequest(QString(), PropertyKeys::MotionEffects, QVariant(current));
}

void MotionPopup::onHidden()
{
    // The button opens the popup only on becoming checked, so it must be unchecked here for the
    // next click to work.
    if (m_button)
        m_button->setChecked(false);
    m_button.clear();
}
