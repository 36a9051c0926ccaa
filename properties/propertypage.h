#pragma once

#include "uilib/widgets/cwidgetbase.h"

#include <QString>
#include <QVector>

class QBoxLayout;
class QVBoxLayout;

// The page that property editors are laid out on: one vertical column, or a row of equal columns,
// with a title for the toolbar. Pages with widgets of their own override retranslate and applyStyle.
// Where the page is narrower than its columns (or another row it names) need side by side, they go
// one under another, so that a narrow window cuts nothing off; the page then grows taller.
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

    // The row whose parts go one under another when the page is too narrow for them side by side: the
    // columns, or a row of the page layout that a page without columns names.
    void setWrappingRow(QBoxLayout *row);
    bool isWrapped() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitWrappingRow();
    int sideBySideWidth() const;
    int stackedWidth() const;

    QBoxLayout *m_layout = nullptr;
    QVector<QVBoxLayout *> m_columns;
    QString m_title;
    QBoxLayout *m_wrappingRow = nullptr;
};
