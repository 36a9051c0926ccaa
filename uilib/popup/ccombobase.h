#pragma once

#include "uilib/popup/cbuttonmenuitem.h"

#include <QSizePolicy>
#include <QVariant>

// The library's combo box: a menu button whose menu holds one checkable button per item, each with a
// value and a text. The face shows the current item's text. Menu width mode 1 makes the menu at least
// as wide as the combo, 2 exactly as wide (and the combo as wide as the widest of both).
class CComboBase : public CButtonMenuItem
{
    Q_OBJECT

public:
    enum MenuWidthMode { MenuWidthFree = 0, MenuAtLeastComboWidth = 1, MenuComboWidth = 2 };

    CComboBase(int styleType, QSizePolicy::Policy horizontalPolicy, int menuWidthMode, QWidget *parent = nullptr,
               bool skipStyle = false);
    CComboBase(QSizePolicy::Policy horizontalPolicy, int menuWidthMode, QWidget *parent = nullptr,
               bool skipStyle = false);
    ~CComboBase() override;

    CButton *addItem(const QVariant &data, const QString &text);
    QWidget *addItemWidget(QWidget *button, const QVariant &data, const QString &text);
    void clear();

    QVariant currentData() const;
    QString currentText() const;
    CButton *currentItemButton() const;
    int count() const;
    int menuWidthMode() const;
    void setItemStyleType(int styleType);
    void setItemText(const QVariant &data, const QString &text);
    void setCurrentData(const QVariant &data, const QString &text = QString());
    void setCurrentDataSilently(const QVariant &data, const QString &text = QString());

    QSize sizeHint() const override;

signals:
    void currentDataChanged(QVariant data);
    void itemClicked(QVariant data);

protected:
    void aboutToShowMenu(bool *allow) override;

private:
    void itemToggled(CButton *button, bool checked);
    void showCurrentText();

    class Private;
    Private *d;
};
