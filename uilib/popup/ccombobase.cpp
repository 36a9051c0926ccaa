/*
 * Keeps a list of values and texts beside the buttons of a menu and shows the chosen one on the
 * face. A choice comes either from an item button, whose toggled signal leads to itemToggled(), or
 * from code through setCurrentData(). Both update the same three fields for value, button and
 * text, then refresh the face through showCurrentText(). Just before the menu opens, its width and
 * its keyboard start are taken from this state.
 */
#include "uilib/popup/ccombobase.h"

#include "uilib/popup/cwindowmenu.h"

#include <QBoxLayout>
#include <QPointer>
#include <QSignalBlocker>

namespace {

struct ComboItem
{
    QVariant data;
    // Guarded, since the button lives in the menu and can be deleted while this record remains.
    QPointer<CButton> button;
    QString text;
};

constexpr int kDefaultItemStyleType = 19;
constexpr int kComboMenuStyleType = 5;

} // namespace

class CComboBase::Private
{
public:
    QVariant currentData;
    QPointer<CButton> currentButton;
    QString currentText;
    QList<ComboItem> items;
    int itemStyleType = kDefaultItemStyleType;
    int menuWidthMode = MenuAtLeastComboWidth;
};

CComboBase::CComboBase(int styleType, QSizePolicy::Policy horizontalPolicy, int menuWidthMode, QWidget *parent,
                       bool skipStyle)
    : CButtonMenuItem(styleType, OpenOnClick, Below, Qt::AlignLeft, parent, true)
    , d(new Private)
{
    menu()->setStyleType(kComboMenuStyleType);
    d->menuWidthMode = menuWidthMode;
    if (menuWidthMode != MenuAtLeastComboWidth)
        updateGeometry();
    setSizePolicy(horizontalPolicy, QSizePolicy::Fixed);
    // The base constructor was told to skip the styling: in it the object is not yet a CComboBase,
    // and refreshPopupOffset() would choose the offset of a plain menu button.
    if (!skipStyle)
        CButtonMenuItem::applyStyle();
}

CComboBase::CComboBase(QSizePolicy::Policy horizontalPolicy, int menuWidthMode, QWidget *parent, bool skipStyle)
    : CComboBase(18, horizontalPolicy, menuWidthMode, parent, skipStyle)
{
}

CComboBase::~CComboBase()
{
    delete d;
}

CButton *CComboBase::addItem(const QVariant &data, const QString &text)
{
    CButton *button = menu()->addButton(d->itemStyleType, QString());
    addItemWidget(button, data, text);
    return button;
}

QWidget *CComboBase::addItemWidget(QWidget *widget, const QVariant &data, const QString &text)
{
    auto *button = qobject_cast<CButton *>(widget);
    // A widget that is not a CButton is handed back untouched: it enters neither the menu nor the
    // item list.
    if (!button)
        return widget;
    // A button already inside the menu keeps its place, so callers may lay it out themselves
    // first.
    if (!menu()->isAncestorOf(button))
        menu()->itemLayout()->addWidget(button);
    // Without a text the value itself is shown: the number 42 gives "42".
    const QString shown = text.isEmpty() ? data.toString() : text;
    button->setText(shown);
    connect(button, &CButton::toggled, this, [this, button](bool checked) { itemToggled(button, checked); });
    d->items.append(ComboItem{data, button, shown});
    if (d->menuWidthMode == MenuComboWidth)
        updateGeometry();
    return button;
}

void CComboBase::itemToggled(CButton *button, bool checked)
{
    // Unchecking the previous item below comes back here with false and stops at once.
    if (!checked)
        return;
    if (d->currentButton && d->currentButton != button)
        d->currentButton->setChecked(false);
    // The search goes by button, not by value, so of two items with equal values the chosen one
    // supplies the text.
    for (const ComboItem &item : qAsConst(d->items)) {
        if (item.button == button) {
            d->currentData = item.data;
            d->currentButton = button;
            d->currentText = item.text;
            break;
        }
    }
    showCurrentText();
    // A copy, because a slot of the first signal may change the current value, and both signals
    // must carry the same one.
    const QVariant data = d->currentData;
    emit currentDataChanged(data);
    emit itemClicked(data);
}

void CComboBase::clear()
{
    // The records go before clearMenu() removes the buttons. The item style and the width mode
    // stay as they were.
    d->currentData = QVariant();
    d->currentButton = nullptr;
    d->currentText.clear();
    d->items.clear();
    clearMenu();
    showCurrentText();
}

QVariant CComboBase::currentData() const
{
    return d->currentData;
}

QString CComboBase::currentText() const
{
    return d->currentText;
}

CButton *CComboBase::currentItemButton() const
{
    return d->currentButton;
}

int CComboBase::count() const
{
    return d->items.size();
}

int CComboBase::menuWidthMode() const
{
    return d->menuWidthMode;
}

void CComboBase::setItemStyleType(int styleType)
{
    d->itemStyleType = styleType;
}

void CComboBase::setItemText(const QVariant &data, const QString &text)
{
    for (ComboItem &item : d->items) {
        if (item.data != data)
            continue;
        item.text = text;
        if (item.button)
            item.button->setText(text);
        break;
    }
    // Two invalid QVariants compare equal. Without the validity test, renaming an item that has no
    // value would change the face while nothing is selected.
    if (d->currentData.isValid() && d->currentData == data) {
        d->currentText = text;
        showCurrentText();
    }
}

void CComboBase::setCurrentData(const QVariant &data, const QString &text)
{
    // An equal value ends here even when the text differs; setItemText() is the way to rename the
    // current item.
    if (data == d->currentData)
        return;
    if (d->currentButton)
        d->currentButton->setChecked(false);
    bool matched = false;
    for (const ComboItem &item : qAsConst(d->items)) {
        if (item.data != data)
            continue;
        matched = true;
        d->currentData = item.data;
        d->currentButton = item.button;
        d->currentText = item.text;
        if (item.button)
            item.button->setChecked(true);
    }
    // A value without an item still becomes current. An item added later with that value is not
    // checked for it.
    if (!matched) {
        d->currentData = data;
        d->currentButton = nullptr;
        d->currentText = text.isEmpty() ? data.toString() : text;
    }
    showCurrentText();
    emit currentDataChanged(d->currentData);
}

void CComboBase::setCurrentDataSilently(const QVariant &data, const QString &text)
{
    // This blocks the combo's own signals only: the item buttons still emit toggled, so
    // itemToggled() keeps running.
    const QSignalBlocker blocker(this);
    setCurrentData(data, text);
}

void CComboBase::showCurrentText()
{
    setText(d->currentText);
}

QSize CComboBase::sizeHint() const
{
    QSize hint = CButtonMenuItem::sizeHint();
    if (d->menuWidthMode == MenuComboWidth) {
        const QMargins outer = margins();
        // With margins of 4 on both sides, a base hint of 100 and a menu hint of 140, the combo
        // asks for 148. aboutToShowMenu() takes the 8 off again and fixes the menu at 140.
        hint.setWidth(outer.left() + outer.right() + qMax(hint.width(), menu()->sizeHint().width()));
    }
    return hint;
}

void CComboBase::aboutToShowMenu(bool *)
{
    const QMargins outer = margins();
    const int width = this->width() - outer.left() - outer.right();
    if (d->menuWidthMode == MenuAtLeastComboWidth)
        menu()->contentWidget()->setMinimumWidth(width);
    else if (d->menuWidthMode == MenuComboWidth)
        menu()->contentWidget()->setFixedWidth(width);
    // The menu is still hidden here, so it stores the item and scrolls to it once it is being
    // shown.
    if (d->currentButton)
        menu()->ensureItemVisible(d->currentButton);
    // The keyboard starts from the current item.
    menu()->setKeyboardItem(d->currentButton);
}
