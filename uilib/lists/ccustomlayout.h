#pragma once

#include <QLayout>
#include <QStyle>

// Places widgets from left to right and wraps them into rows; its height depends on the width it gets.
// An item wider than the width stays alone in its row and is not shrunk.
class CCustomLayout : public QLayout
{
public:
    // A negative spacing means the parent's layout spacing.
    CCustomLayout(QWidget *parent, const QMargins &margins, int horizontalSpacing, int verticalSpacing);
    ~CCustomLayout() override;

    // A negative index appends.
    void insertWidget(int index, QWidget *widget);
    QWidget *widgetAt(int index) const;

    int horizontalSpacing() const;
    int verticalSpacing() const;
    void setHorizontalSpacing(int spacing);
    void setVerticalSpacing(int spacing);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;

protected:
    // Places the items in the rectangle (or only measures when testOnly) and returns the used height.
    virtual int doLayout(const QRect &rect, const QList<QLayoutItem *> &items, bool testOnly) const;

private:
    int spacingOf(int stored, QStyle::PixelMetric metric) const;

    class Private;
    Private *d;
};
