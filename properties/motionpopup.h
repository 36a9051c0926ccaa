#pragma once

#include "uilib/popup/cwindowmenu.h"

#include <QMap>
#include <QPointer>

class MotionPopupButton;

// The menu of the built-in motion effects (pans, tilts, zooms), "No effect", "Random", and an item that
// gives every scene the current scene's motion. It never edits the document: a choice goes out through
// the button that opened it as a motion request (an empty clip uuid for every scene). It also tells
// the tiles which icon belongs to an effect. One popup serves every button; the button is held by a
// guarded pointer.
class MotionPopup : public CWindowMenu
{
    Q_OBJECT

public:
    static const QString NoEffectUuid;
    static const QString RandomUuid;

    // The one popup, made on first use as a child of the main window (hidden until a button opens it).
    static MotionPopup *instance();
    ~MotionPopup() override;

    // Checks the entry of the button's scene, names it in the apply-to-all item and shows the popup
    // above the button.
    void showFor(MotionPopupButton *button);
    // The icon of the effect's entry; empty for a uuid the popup does not list.
    static QString iconPathForEffect(const QString &uuid);

    void retranslateUi() override;

private:
    explicit MotionPopup(QWidget *parent);

    void rebuildEntries();
    void onEntryToggled(CButton *entry, const QString &uuid);
    void applyToAll();
    void onHidden();
    QString currentOf(MotionPopupButton *button) const;

    QPointer<MotionPopupButton> m_button;
    int m_anchorOffset = 0;
    QMap<QString, QString> m_iconByUuid;
    CButton *m_noEffectButton = nullptr;
    CButton *m_randomButton = nullptr;
    QMap<QString, CButton *> m_buttonByUuid;
    CButton *m_applyAllButton = nullptr;
};
