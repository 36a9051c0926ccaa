#pragma once

#include "uilib/lists/clistview.h"

#include <QPersistentModelIndex>
#include <QPixmap>

class DeleteButtonsManager;
class PreviewAnimationManager;
class QItemSelection;

// The list of library tiles: the media library (kind 2: drag towards the timeline, several items
// selected at once, tiles sized to fill the width) or a simple list of colour samples and presets
// (kind 1: one item selected, fixed tiles). It shows a drop prompt while the library is empty, offers
// a context menu, removes with the Delete key, shows a delete button on the hovered item and animates
// the hovered video. It never takes drops itself. Every index it handles or signals is one of its own
// model, except indexLeaved's, which is a source-model index. GUI thread only.
class MediaLibraryView : public CListView
{
    Q_OBJECT

public:
    enum ViewKind { NoKind = 0, SimpleList = 1, MediaLibrary = 2 };

    MediaLibraryView(int kind, QWidget *parent = nullptr);
    ~MediaLibraryView() override;

    int viewKind() const { return m_viewKind; }
    void setViewKind(int kind);
    void setContextMenuEnabled(bool enabled) { m_contextMenuEnabled = enabled; }
    bool isContextMenuEnabled() const { return m_contextMenuEnabled; }
    void setPlainMouseMove(bool plain) { m_plainMouseMove = plain; }
    void setAllowEmptySelection(bool allow) { m_allowEmptySelection = allow; }
    void setDeleteButtonsEnabled(bool enabled);
    bool deleteButtonsEnabled() const;

    // The prompt is HTML; the system's UI family names are dropped and the large size shrunk.
    void setEmptyText(const QString &html);
    QString emptyText() const { return m_emptyText; }
    QPixmap emptyPixmap() const { return m_emptyPixmap; }
    void setEmptyState(bool empty);
    bool emptyState() const { return m_emptyState; }

    DeleteButtonsManager *deleteButtons() const { return m_deleteButtons; }
    PreviewAnimationManager *previewAnimation() const { return m_previewAnimation; }

    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;
    QModelIndexList selectedIndexes() const override { return CListView::selectedIndexes(); }

signals:
    void emptyLibraryClicked();
    void placeOnTimeline(const QObject *mimeData, int index);
    void remove(QModelIndexList indexes);
    void removeAll();
    void indexLeaved(QModelIndex sourceIndex);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void onModelChanged();
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void showContextMenu();
    void renderEmptyPixmap();
    void paintEmptyPrompt();
    QModelIndexList removableSelection() const;

    int m_viewKind = NoKind;
    QString m_emptyText;
    QPixmap m_emptyPixmap;
    bool m_emptyState = false;
    bool m_contextMenuEnabled = true;
    bool m_plainMouseMove = true;
    bool m_allowEmptySelection = true;
    bool m_leftButtonDown = false;
    QPersistentModelIndex m_pressedIndex;
    DeleteButtonsManager *m_deleteButtons = nullptr;
    PreviewAnimationManager *m_previewAnimation = nullptr;
    QMetaObject::Connection m_selectionConnection;
};

// The current theme's list look for a library view, and its delegate's tile style.
void updateLibraryViewStyle(QAbstractItemView *view);
// The delegate's texts in the current language.
void retranslateLibraryView(QAbstractItemView *view);
