#pragma once

#include "pages/listviewhovermanager.h"

#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <utility>

class CButton;

// The small delete button in the top-right corner of the hovered library item. Only an item that may
// be removed gets one, and only while at most one item is selected; a click asks the view to remove
// exactly that item. Buttons fade in and out and are kept for reuse; they belong to the viewport.
class DeleteButtonsManager : public ListViewHoverManager
{
public:
    DeleteButtonsManager(QAbstractItemView *view, QObject *parent);
    ~DeleteButtonsManager() override;

    void setHoveredIndex(const QModelIndex &viewIndex) override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // The buttons showing now (fading out ones included), for the tests and the gallery.
    QVector<CButton *> shownButtons() const;

protected:
    void indexEntered(const QModelIndex &sourceIndex) override;

private:
    void updateButtons();
    CButton *takeButton();
    void releaseButton(CButton *button);
    void deleteClicked(CButton *button);
    int entryOf(const CButton *button) const;

    QMargins m_buttonOffset;
    QVector<std::pair<QPointer<CButton>, QPersistentModelIndex>> m_shownButtons;
    QVector<CButton *> m_freeButtons;
    QStringList m_buttonUuids;
    bool m_enabled = true;
};
