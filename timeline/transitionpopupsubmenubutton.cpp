/*
 * Wraps the base menu item's opening and closing hooks to carry the button's checked state across
 * a showing of its submenu.
 */
#include "timeline/transitionpopupsubmenubutton.h"

namespace {

constexpr int kFolderStyle = 1062;

} // namespace

TransitionPopupSubmenuButton::TransitionPopupSubmenuButton(QWidget *parent)
    : CButtonMenuItem(kFolderStyle, OpenByCode, Right, Qt::AlignTop, parent)
{
}

TransitionPopupSubmenuButton::~TransitionPopupSubmenuButton() = default;

void TransitionPopupSubmenuButton::aboutToShowMenu(bool *allow)
{
    // Read before the base class gets to act.
    m_checkedBeforeMenu = isChecked();
    CButtonMenuItem::aboutToShowMenu(allow);
}

void TransitionPopupSubmenuButton::menuHidden()
{
    setChecked(m_checkedBeforeMenu);
    CButtonMenuItem::menuHidden();
}
