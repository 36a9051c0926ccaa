#pragma once

#include "uilib/widgets/cbutton.h"

class CWindowMenu;

// A button that owns a menu and opens it beside itself. The button stays checked while its menu is
// shown, so it looks pressed-in for as long as the menu is open. Open mode 0: a click toggles the menu;
// 1: the menu opens when the pointer enters the button; other modes (submenu entries use 2): only code
// opens it. In modes other than 0 the button swallows its presses.
class CButtonMenuItem : public CButton
{
    Q_OBJECT

public:
    enum OpenMode { OpenOnClick = 0, OpenOnHover = 1, OpenByCode = 2 };
    enum PopupSide { Above = 1, Left = 2, Right = 4, Below = 8 };

    CButtonMenuItem(int styleType, int openMode, int popupSide, int popupAlignment, QWidget *parent = nullptr,
                    bool skipStyle = false);
    ~CButtonMenuItem() override;

    CWindowMenu *menu() const;
    bool isMenuVisible() const;
    int openMode() const;
    QPoint popupOffset() const;

    void showMenu();
    void closeMenu();
    // Closes an open menu and deletes its items.
    void clearMenu();

    void applyStyle() override;

protected:
    // Called just before the menu opens; clearing *allow cancels the opening.
    virtual void aboutToShowMenu(bool *allow);
    // Called after the menu was hidden and the button unchecked.
    virtual void menuHidden();

    bool event(QEvent *event) override;

private:
    void refreshPopupOffset();

    class Private;
    Private *d;
};
