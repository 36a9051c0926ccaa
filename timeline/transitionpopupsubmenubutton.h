#pragma once

#include "uilib/popup/cbuttonmenuitem.h"

// A folder entry of the transition popup. The menu item unchecks itself when its submenu closes; this
// one goes back to what it was before the submenu opened, so the folder of the current transition
// stays marked.
class TransitionPopupSubmenuButton : public CButtonMenuItem
{
    Q_OBJECT

public:
    explicit TransitionPopupSubmenuButton(QWidget *parent);
    ~TransitionPopupSubmenuButton() override;

protected:
    void aboutToShowMenu(bool *allow) override;
    void menuHidden() override;

private:
    bool m_checkedBeforeMenu = false;
};
