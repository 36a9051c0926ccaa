#pragma once

#include <QListView>

class CAnimationWheel;

// The library's list view: frameless, scrolled per pixel with a smooth wheel, gliding to an item
// instead of jumping, with themed menus on its bars. With size to contents on, its size hints follow
// its rows.
class CListView : public QListView
{
    Q_OBJECT

public:
    explicit CListView(QWidget *parent = nullptr);
    ~CListView() override;

    bool sizeToContents() const { return m_sizeToContents; }
    void setSizeToContents(bool on);
    bool smoothScrollToItem() const { return m_smoothScrollToItem; }
    void setSmoothScrollToItem(bool on) { m_smoothScrollToItem = on; }
    CAnimationWheel *wheelAnimation() const { return m_wheel; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // Where scrollTo glides for the item: the scroll bar values, or the current ones when no move is
    // needed.
    QPoint scrollTargetFor(const QModelIndex &index, ScrollHint hint) const;

protected:
    void dropEvent(QDropEvent *event) override;
    void updateGeometries() override;

private:
    bool m_sizeToContents = false;
    bool m_smoothScrollToItem = true;
    CAnimationWheel *m_wheel = nullptr;
};
