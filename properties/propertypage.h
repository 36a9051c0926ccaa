#pragma once

#include "uilib/widgets/cwidgetbase.h"

#include <QString>
#include <QVector>

class QBoxLayout;
class QVBoxLayout;

// The page that property editors are laid out on: one vertical column, or a row of equal columns,
// with a title for the toolbar. Pages with widgets of their own override retranslate and applyStyle.
class PropertyPage : public CWidgetBase
{
    Q_OBJECT

public:
    // Below one column the page is a single vertical layout and column() answers null.
    explicit PropertyPage(int columnCount, QWidget *parent = nullptr);
    ~PropertyPage() override;

    QWidget *contentWidget() { return this; }
    QBoxLayout *pageLayout() const { return m_layout; }
    QVBoxLayout *column(int i) const;
    int columnCount() const { return m_columns.size(); }

    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }

    virtual void retranslate() {}
    virtual void applyStyle() {}

private:
    QBoxLayout *m_layout = nullptr;
    QVector<QVBoxLayout *> m_columns;
    QString m_title;
};
