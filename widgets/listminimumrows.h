#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemModel;
class QAbstractItemView;

// Keeps a list view at least so many rows of its items high, so that a page too low for it scrolls
// instead of squeezing the list to a sliver: a list of presets or filters the user came for always
// shows whole rows to choose from. Follows the view's model (items added, a reset) and its style
// for the view's life. GUI thread only.
class ListMinimumRows : public QObject
{
    Q_OBJECT

public:
    ListMinimumRows(QAbstractItemView *view, int rows);

    // The height of the given number of whole rows of the view's first item, with the view's spacing
    // and frame; 0 while the view has no items.
    static int heightOfRows(const QAbstractItemView *view, int rows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void update();

    QAbstractItemView *m_view = nullptr;
    int m_rows = 0;
    QPointer<QAbstractItemModel> m_model;
    QMetaObject::Connection m_modelReset;
    QMetaObject::Connection m_rowsInserted;
    QMetaObject::Connection m_rowsRemoved;
};
