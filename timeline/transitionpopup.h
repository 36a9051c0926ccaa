#pragma once

#include "uilib/popup/cwindowmenu.h"

#include <QMap>
#include <QPointer>
#include <QVector>

class CButton;
class SimpleTimelineTransitionButton;
class TransitionPopupSubmenuButton;

// The one menu of all built-in transitions, shared by every transition button of the timeline: items
// in the repository's order, the items of a named folder (Slides) in a submenu, and last an
// apply-to-all entry naming the current transition. Built once; opened above the button it is
// shown for, with that edge's transition and its folder checked. A choice goes back through the
// button's signals; the popup never edits the document.
class TransitionPopup : public CWindowMenu
{
    Q_OBJECT

public:
    static TransitionPopup *instance();

    explicit TransitionPopup(QWidget *parent = nullptr);
    ~TransitionPopup() override;

    void build();
    void showFor(SimpleTimelineTransitionButton *button);
    // Makes every item as tall as the available height lets the whole list be, between the first
    // item's own height and 40 pixels.
    void fitItemHeights(int availableHeight);

    QString iconPathFor(const QString &uuid) const { return m_iconPaths.value(uuid); }
    CButton *itemButton(const QString &transitionUuid) const { return m_items.value(transitionUuid); }
    CButton *folderButton(const QString &folderUuid) const;
    CButton *applyToAllButton() const { return m_applyToAll; }
    SimpleTimelineTransitionButton *button() const;

    void retranslateUi() override;

private:
    struct TextEntry
    {
        QPointer<CButton> button;
        QString name;
        QString context;
    };

    void choose(const QString &uuid);
    void applyToAll();
    void onHidden();

    QPointer<SimpleTimelineTransitionButton> m_button;
    int m_margin = 8;
    int m_lastAvailableHeight = -1;
    QMap<QString, QString> m_iconPaths;
    QMap<QString, CButton *> m_items;
    QMap<QString, TransitionPopupSubmenuButton *> m_folders;
    QVector<TextEntry> m_texts;
    CButton *m_applyToAll = nullptr;
};
