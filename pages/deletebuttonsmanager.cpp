/*
 * Puts a remove button on the hovered item of a library view and turns a click on it into the
 * view's remove signal. Each hover change runs updateButtons, which pairs a button with the item's
 * persistent index, hides the buttons of other items and tells the delegate which uuids carry one.
 * A button leaving an item keeps its entry until its hided signal brings it to releaseButton,
 * which puts it on the free list for takeButton to reuse.
 */
#include "pages/deletebuttonsmanager.h"

#include "library/medialibrarymodel.h"
#include "pages/medialibrarydelegate.h"
#include "pages/medialibraryview.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace {

constexpr int CloseButtonStyle = 1037;

} // namespace

DeleteButtonsManager::DeleteButtonsManager(QAbstractItemView *view, QObject *parent)
    : ListViewHoverManager(view, parent)
{
    const Cpalette *palette = Cpalette::current();
    const int gap = palette->metric(1003);
    m_buttonOffset = palette->margins(1000) + palette->margins(1007) + QMargins(gap, gap, gap, gap);
}

DeleteButtonsManager::~DeleteButtonsManager() = default;

void DeleteButtonsManager::setHoveredIndex(const QModelIndex &viewIndex)
{
    ListViewHoverManager::setHoveredIndex(viewIndex);
    updateButtons();
}

// Disabling clears the hover, which hides the buttons; enabling shows none until the next hover
// change.
void DeleteButtonsManager::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (!enabled)
        setHoveredIndex(QModelIndex());
}

QVector<CButton *> DeleteButtonsManager::shownButtons() const
{
    QVector<CButton *> buttons;
    for (const auto &entry : m_shownButtons) {
        if (entry.first)
            buttons << entry.first.data();
    }
    return buttons;
}

// The hover survives only on a removable item, while enabled and with at most one index selected;
// no selection model counts as none selected.
void DeleteButtonsManager::indexEntered(const QModelIndex &sourceIndex)
{
    const QItemSelectionModel *selection = view()->selectionModel();
    const int selected = selection ? selection->selectedIndexes().size() : 0;
    const bool keep = m_enabled && selected <= 1 && sourceIndex.data(MediaLibraryModel::CanRemoveRole).toBool();
    if (!keep)
        ListViewHoverManager::setHoveredIndex(QModelIndex());
}

int DeleteButtonsManager::entryOf(const CButton *button) const
{
    for (int i = 0; i < m_shownButtons.size(); ++i) {
        if (m_shownButtons.at(i).first == button)
            return i;
    }
    return -1;
}

void DeleteButtonsManager::updateButtons()
{
    const QPersistentModelIndex hovered(hoveredIndex());
    QStringList uuids = m_buttonUuids;
    CButton *kept = nullptr;
    QVector<CButton *> leaving;
    for (const auto &entry : m_shownButtons) {
        if (!entry.first)
            continue;
        // A button still hiding is found here when the hover returns to its item, so it is shown
        // again instead of a second one being taken.
        if (hovered.isValid() && entry.second == hovered)
            kept = entry.first.data();
        else
            leaving << entry.first.data();
    }
    // Works on a separate list and looks each entry up afresh, because releaseButton, run by
    // hided, removes entries from m_shownButtons.
    for (int i = leaving.size() - 1; i >= 0; --i) {
        CButton *button = leaving.at(i);
        const int entry = entryOf(button);
        if (entry >= 0)
            uuids.removeAll(m_shownButtons.at(entry).second.data(MediaLibraryModel::ItemUuidRole).toString());
        button->hideAnimated();
    }
    if (hovered.isValid()) {
        if (!kept) {
            kept = takeButton();
            m_shownButtons.append({QPointer<CButton>(kept), hovered});
        }
        const QRect item = view()->visualRect(viewIndex(hovered));
        // QRect::right() is the last pixel inside, hence the + 1: an item at x 100, 200 wide, with
        // a right offset of 10 and a 16 wide button gives 300 - 10 - 16 = 274.
        kept->move(item.right() + 1 - m_buttonOffset.right() - kept->width(), item.top() + m_buttonOffset.top());
        kept->showAnimated();
        kept->raise();
        const QString uuid = hovered.data(MediaLibraryModel::ItemUuidRole).toString();
        if (!uuids.contains(uuid))
            uuids.append(uuid);
    }
    if (uuids != m_buttonUuids) {
        m_buttonUuids = uuids;
        if (auto *delegate = qobject_cast<MediaLibraryDelegate *>(view()->itemDelegate()))
            delegate->setDeleteButtonUuids(m_buttonUuids);
        view()->viewport()->update();
    }
}

CButton *DeleteButtonsManager::takeButton()
{
    if (!m_freeButtons.isEmpty())
        return m_freeButtons.takeLast();
    auto *button = new CButton(CloseButtonStyle, QString(), view()->viewport());
    button->resize(button->sizeHint());
    button->hideAnimated();
    // Connected once, at creation: a reused button keeps its connections, and connecting again
    // would run each handler twice.
    connect(button, &CWidgetBase::hided, this, [this, button] { releaseButton(button); });
    connect(button, &CButton::clicked, this, [this, button] { deleteClicked(button); });
    return button;
}

void DeleteButtonsManager::releaseButton(CButton *button)
{
    button->hideAnimated();
    const int entry = entryOf(button);
    // A button without an entry is already released; going on would put it on the free list twice
    // and let two items share it.
    if (entry < 0)
        return;
    while (entryOf(button) >= 0)
        m_shownButtons.remove(entryOf(button));
    m_freeButtons.append(button);
}

void DeleteButtonsManager::deleteClicked(CButton *button)
{
    if (!m_enabled)
        return;
    const int entry = entryOf(button);
    // Read before releaseButton, which drops the entry holding the index; it is invalid if the
    // item has gone meanwhile.
    const QModelIndex index = entry >= 0 ? viewIndex(m_shownButtons.at(entry).second) : QModelIndex();
    releaseButton(button);
    if (!index.isValid())
        return;
    if (auto *libraryView = qobject_cast<MediaLibraryView *>(view()))
        emit libraryView->remove({index});
}
