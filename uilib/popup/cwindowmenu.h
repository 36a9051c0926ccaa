#pragma once

#include "uilib/popup/cwindowpopup.h"

#include <functional>

class CButton;
class QBoxLayout;
class QScrollArea;
class QTimer;

// The library's menu: a popup whose content is one row or column of items, usually buttons. A click
// on an item (or switching a checkable one on) closes every open popup; submenu entries open their
// menus once the cursor has rested on them for the submenu delay; long menus scroll, and an item can
// be scrolled into view even before the menu is shown. The keyboard walks the enabled buttons:
// Down and Up to the next and previous one (round the ends), Home and End to the first and last,
// Return or Enter presses the one reached (a submenu entry opens its menu); the item reached, or
// the one the cursor last entered, looks hovered.
class CWindowMenu : public CWindowPopup
{
    Q_OBJECT

public:
    enum ScrollFlag { ScrollHorizontal = 1, ScrollVertical = 2 };
    // The theme's scroll view, its thin bars over the items.
    static constexpr int kThemedScrollView = 39;
    // Room kept around an item scrolled into view.
    static constexpr int kEnsureVisibleMargin = 50;

    CWindowMenu(int styleType, Qt::Orientation orientation, QWidget *parent = nullptr, int shadowType = Default,
                bool skipStyle = false);
    explicit CWindowMenu(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr,
                         int shadowType = Default, bool skipStyle = false);
    ~CWindowMenu() override;

    void addWidget(QWidget *widget);
    CButton *addButton(int styleType, const QString &iconName);
    CButton *addItem(const QString &iconName, const QString &text, int styleType);
    // An empty callback makes an item that only closes the menu.
    CButton *addAction(const QString &iconName, const QString &text, std::function<void()> callback, int styleType);

    QBoxLayout *itemLayout() const;
    QScrollArea *scrollArea() const;
    void setCloseOnItemClick(bool close);
    bool closeOnItemClick() const;
    void setSubmenuDelay(int ms);
    QTimer *submenuTimer() const;
    void enableScrolling(int flags, int scrollAreaStyleType);
    void ensureItemVisible(QWidget *item);
    // The item the keyboard stands on (null when none): Down from none reaches the first item, Up the
    // last. A combo box sets its current item before its menu opens.
    void setKeyboardItem(QWidget *item);
    QWidget *keyboardItem() const;

    void applyStyle() override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Private;
    Private *d;
};
