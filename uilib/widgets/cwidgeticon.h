/*
 * Declares an icon display whose minimum size equals its preferred size, so that a layout does not
 * squeeze the icon.
 */
#pragma once

#include "uilib/widgets/cwidgetbase.h"

#include <QColor>

class CIcon;

// Shows one icon from the repository, optionally tinted; dimmed while disabled.
class CWidgetIcon : public CWidgetBase
{
    Q_OBJECT

public:
    explicit CWidgetIcon(QWidget *parent = nullptr);
    CWidgetIcon(const char *iconName, QWidget *parent = nullptr);
    ~CWidgetIcon() override;

    void setIcon(const char *iconName);
    void setIconByName(const QString &iconName);
    void setIconObject(CIcon *icon);
    void setAlignment(int alignment);
    void setColor(const QColor &tint);
    CIcon *icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Not owned. Null means no icon: nothing is painted and the size hint is the margins alone.
    CIcon *m_icon = nullptr;
    int m_alignment = Qt::AlignCenter;
    // Invalid until setColor() is called, and handed to the icon as it is.
    QColor m_tint;
};
