/*
 * Shows library items as tiles and turns mouse, keyboard and menu input into signals and drags;
 * adding, removing and placing are left to the receivers. setViewKind installs the delegate that
 * sizes and paints the tiles, and the view feeds it the row count on model changes and the
 * viewport width on resizes. While m_emptyState is set, a pre-rendered prompt replaces the tiles
 * and a left press asks for files. The context menu, the Delete key and startDrag work from the
 * current selection, which event() clears when the focus goes elsewhere.
 */
#include "pages/medialibraryview.h"

#include "foundation/enums.h"
#include "library/medialibrarymodel.h"
#include "pages/deletebuttonsmanager.h"
#include "pages/medialibrarydelegate.h"
#include "pages/previewanimationmanager.h"
#include "pages/simplelibrarydelegate.h"
#include "uilib/csystemtools.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/style/cpalette.h"
#include "widgets/dndvisualizer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace {

constexpr int MenuItemStyle = 16;
constexpr int MenuItemAfterSeparatorStyle = 1012;
constexpr int RightViewportMargin = 20;
constexpr int ListViewStyle = 39;

// An invalid index yields an empty QVariant for both roles, which reads as false, so it is not
// placeable.
bool isPlaceable(const QModelIndex &index)
{
    return index.data(MediaLibraryModel::CanPlaceOnTimelineRole).toBool() &&
           !index.data(MediaLibraryModel::FileMissingRole).toBool();
}

// Compares for equality, not by bits: a value that combines several clip types matches none of
// these.
bool isVisualClip(int clipType)
{
    return clipType == Enums::VideoClip || clipType == Enums::PhotoClip || clipType == Enums::ColorClip;
}

// Any delegate other than these two, and a null one, gives null; setViewKind relies on that when
// the kind installs no delegate.
ClipPainter *clipPainterOf(QAbstractItemDelegate *delegate)
{
    if (auto *library = qobject_cast<MediaLibraryDelegate *>(delegate))
        return library;
    if (auto *simple = qobject_cast<SimpleLibraryDelegate *>(delegate))
        return simple;
    return nullptr;
}

// Covers the same two classes as clipPainterOf, so a delegate with a painter also has a frame.
// startDrag uses the frame without a null check because of this: a new delegate class has to go
// into both functions.
CPanelDraw *frameOf(QAbstractItemDelegate *delegate)
{
    if (auto *library = qobject_cast<MediaLibraryDelegate *>(delegate))
        return library;
    if (auto *simple = qobject_cast<SimpleLibraryDelegate *>(delegate))
        return simple;
    return nullptr;
}

} // namespace

MediaLibraryView::MediaLibraryView(int kind, QWidget *parent)
    : CListView(parent)
{
    setViewKind(kind);
    viewport()->setAutoFillBackground(false);
    setViewportMargins(0, 0, RightViewportMargin, 0);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDropIndicatorShown(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setResizeMode(QListView::Adjust);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setViewMode(QListView::IconMode);
    setAcceptDrops(false);
    connect(this, &QWidget::customContextMenuRequested, this, [this] { showContextMenu(); });
    m_deleteButtons = new DeleteButtonsManager(this, this);
    m_previewAnimation = new PreviewAnimationManager(this, this);
}

MediaLibraryView::~MediaLibraryView() = default;

void MediaLibraryView::setViewKind(int kind)
{
    // m_viewKind starts as NoKind, so a view built with that kind stops here and keeps the
    // delegate it got from the base class.
    if (kind == m_viewKind)
        return;
    m_viewKind = kind;
    if (QAbstractItemDelegate *old = itemDelegate()) {
        // Deletion waits for the event loop, so code further up the stack that still uses the old
        // delegate can finish first.
        old->deleteLater();
        setItemDelegate(nullptr);
    }
    QAbstractItemDelegate *delegate = nullptr;
    if (kind == SimpleList) {
        setDragEnabled(false);
        setDragDropMode(QAbstractItemView::NoDragDrop);
        delegate = new SimpleLibraryDelegate(this);
        setSelectionMode(QAbstractItemView::SingleSelection);
    } else if (kind == MediaLibrary) {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        auto *library = new MediaLibraryDelegate(this);
        // A new delegate knows neither width nor count, and both are needed before its first
        // layout. Later changes reach it through viewportEvent and onModelChanged.
        library->setAvailableWidth(viewport()->width());
        if (model())
            library->setItemCount(model()->rowCount());
        delegate = library;
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // Every tile of the media library has the one size its delegate works out from the width and the
    // count: the layout asks it once instead of once per item (a library of thousands of files would
    // otherwise cost the GUI thread a pass over every item on each reset, filter and resize). The
    // simple lists size each tile by its own icon.
    setUniformItemSizes(kind == MediaLibrary);
    if (delegate)
        setItemDelegate(delegate);
    // retranslateLibraryView reaches just the delegate installed at the time, so one created later
    // gets its texts here.
    if (ClipPainter *painter = clipPainterOf(delegate))
        painter->retranslate();
}

void MediaLibraryView::setDeleteButtonsEnabled(bool enabled)
{
    m_deleteButtons->setEnabled(enabled);
}

bool MediaLibraryView::deleteButtonsEnabled() const
{
    return m_deleteButtons->isEnabled();
}

void MediaLibraryView::setModel(QAbstractItemModel *newModel)
{
    // Without this the old model would go on calling onModelChanged for a view that shows another
    // one.
    if (QAbstractItemModel *old = model()) {
        disconnect(old, &QAbstractItemModel::modelReset, this, &MediaLibraryView::onModelChanged);
        disconnect(old, &QAbstractItemModel::rowsInserted, this, &MediaLibraryView::onModelChanged);
        disconnect(old, &QAbstractItemModel::rowsRemoved, this, &MediaLibraryView::onModelChanged);
    }
    CListView::setModel(newModel);
    if (newModel) {
        connect(newModel, &QAbstractItemModel::modelReset, this, &MediaLibraryView::onModelChanged);
        connect(newModel, &QAbstractItemModel::rowsInserted, this, &MediaLibraryView::onModelChanged);
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &MediaLibraryView::onModelChanged);
    }
    // The swap itself sends none of the three signals, so the count and the hover state are
    // refreshed by hand, for a null model too.
    onModelChanged();
}

void MediaLibraryView::onModelChanged()
{
    QAbstractItemModel *current = model();
    // The count goes first: it decides the tile size, and with it which tile lies under the cursor
    // when the two managers update next.
    if (auto *delegate = qobject_cast<MediaLibraryDelegate *>(itemDelegate()))
        delegate->setItemCount(current ? current->rowCount() : 0);
    m_deleteButtons->updateFromCursor();
    m_previewAnimation->updateFromCursor();
    if (!m_allowEmptySelection && current && current->rowCount() > 0 && selectionModel() &&
        !selectionModel()->hasSelection())
        setCurrentIndex(current->index(0, 0));
}

void MediaLibraryView::setSelectionModel(QItemSelectionModel *selectionModel)
{
    // On the first call the handle is still default-constructed, and disconnecting it does
    // nothing.
    disconnect(m_selectionConnection);
    if (selectionModel)
        m_selectionConnection = connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
                                        &MediaLibraryView::onSelectionChanged);
    CListView::setSelectionModel(selectionModel);
}

void MediaLibraryView::onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // The selected argument holds just what this change added, so when it is empty something was
    // only deselected. The first deselected item becomes current again, or row 0 if there is none;
    // that selects an item, so the nested call does not come through here again.
    if (!m_allowEmptySelection && selected.isEmpty()) {
        if (!deselected.isEmpty() && !deselected.first().indexes().isEmpty())
            setCurrentIndex(deselected.first().indexes().first());
        else if (model() && model()->rowCount() > 0)
            setCurrentIndex(model()->index(0, 0));
    }
    // A delete button belongs to one item: none while several are selected.
    if (m_deleteButtons->hoveredIndex().isValid()) {
        const int count = selectionModel()->selectedIndexes().size();
        if (count != 0 && count != 1)
            m_deleteButtons->setHoveredIndex(QModelIndex());
    }
}

bool MediaLibraryView::event(QEvent *event)
{
    // A popup or modal dialog also takes the focus, but the context menu and the removal question
    // act on the selection, so it must outlive them.
    if (event->type() == QEvent::FocusOut && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
        selectionMode() != QAbstractItemView::MultiSelection)
        clearSelection();
    return CListView::event(event);
}

void MediaLibraryView::mousePressEvent(QMouseEvent *event)
{
    const Qt::MouseButtons buttons = event->buttons();
    if (event->button() == Qt::LeftButton && buttons == Qt::LeftButton) {
        m_leftButtonDown = true;
        m_pressedIndex = indexAt(event->pos());
        if (m_emptyState) {
            // The signal waits until the press has been handled, because a receiver may open a
            // modal file dialog. With the view as context, the timer is dropped if the view goes
            // first.
            QTimer::singleShot(0, this, [this] { emit emptyLibraryClicked(); });
            return;
        }
    } else if (event->button() == Qt::MiddleButton && buttons == Qt::MiddleButton) {
        // Swallowed before the base class sees it, so a middle press alone leaves the selection as
        // it is; so does a right press while the context menu is off.
        return;
    } else if (event->button() == Qt::RightButton && !m_contextMenuEnabled) {
        return;
    }
    CListView::mousePressEvent(event);
}

void MediaLibraryView::mouseMoveEvent(QMouseEvent *event)
{
    // With plain moves off, moves made with the left button down are dropped, so the base class
    // starts no drag and no rubber band from them.
    if (m_plainMouseMove || !m_leftButtonDown)
        CListView::mouseMoveEvent(event);
}

void MediaLibraryView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_leftButtonDown = false;
        // The base class emits clicked just when press and release hit the same item. If the mouse
        // slid off, the pressed item is reported here instead. The stored index is persistent, so
        // it turns invalid, and nothing is sent, if its row went away in between.
        const QModelIndex pressed = m_pressedIndex;
        if (pressed.isValid() && indexAt(event->pos()) != pressed)
            emit clicked(pressed);
        m_pressedIndex = QPersistentModelIndex();
    }
    CListView::mouseReleaseEvent(event);
}

QModelIndexList MediaLibraryView::removableSelection() const
{
    QModelIndexList removable;
    // Switching the delete buttons off also disables removal by key and by menu, as both take
    // their items from here.
    if (!m_deleteButtons->isEnabled())
        return removable;
    for (const QModelIndex &index : selectedIndexes()) {
        if (index.data(MediaLibraryModel::CanRemoveRole).toBool())
            removable << index;
    }
    return removable;
}

void MediaLibraryView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        // Ignoring the event passes it to the parent widget; the base class would use the space
        // bar to select.
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Delete) && m_deleteButtons->isEnabled()) {
        // The key is consumed even when nothing selected can be removed, so it does not travel on
        // to the parent.
        const QModelIndexList removable = removableSelection();
        if (!removable.isEmpty())
            emit remove(removable);
        return;
    }
    CListView::keyPressEvent(event);
}

void MediaLibraryView::dragEnterEvent(QDragEnterEvent *event)
{
    // An ignored enter event is offered to the parent widgets, so one of them can still take the
    // drop.
    event->ignore();
}

bool MediaLibraryView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // The delegate learns the new width before the base class handles the resize, so that the
        // layout done there already uses the new tile size.
        if (auto *delegate = qobject_cast<MediaLibraryDelegate *>(itemDelegate()))
            delegate->setAvailableWidth(viewport()->width());
        m_deleteButtons->updateFromCursor();
        m_previewAnimation->updateFromCursor();
    }
    return CListView::viewportEvent(event);
}

void MediaLibraryView::setEmptyText(const QString &html)
{
    m_emptyText = html;
    // The match is literal: "font-family: Segoe UI, Tahoma; font-size:15pt" becomes "font-family:
    // Tahoma; font-size:13pt", while "font-size: 15pt" with a space would stay. emptyText()
    // returns the changed text, not the one passed in.
    m_emptyText.remove(QStringLiteral("Segoe UI, "));
    m_emptyText.remove(QStringLiteral("Segoe UI Semibold, "));
    m_emptyText.replace(QStringLiteral("font-size:15pt"), QStringLiteral("font-size:13pt"));
    renderEmptyPixmap();
}

void MediaLibraryView::renderEmptyPixmap()
{
    if (m_emptyText.isEmpty()) {
        m_emptyPixmap = QPixmap();
        return;
    }
    QTextDocument document;
    QTextOption option = document.defaultTextOption();
    option.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    document.setHtml(m_emptyText);
    // Margin and indent are zeroed before adjustSize, so the measured size, and the pixmap, cover
    // the text alone.
    document.setDocumentMargin(0);
    document.setIndentWidth(0);
    document.adjustSize();
    const QSize size = document.size().toSize();
    m_emptyPixmap = createPixmap(size, devicePixelRatioF());
    QPainter painter(&m_emptyPixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    document.drawContents(&painter);
}

void MediaLibraryView::setEmptyState(bool empty)
{
    if (m_emptyState == empty)
        return;
    m_emptyState = empty;
    viewport()->setCursor(empty ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void MediaLibraryView::paintEvent(QPaintEvent *event)
{
    // Without a prompt text the pixmap is null and the base class paints, though the view is in
    // its empty state.
    if (m_emptyState && !m_emptyPixmap.isNull()) {
        paintEmptyPrompt();
        return;
    }
    CListView::paintEvent(event);
}

void MediaLibraryView::paintEmptyPrompt()
{
    const double ratio = devicePixelRatioF();
    // The pixmap was rendered for one pixel ratio; on a screen with another it is made anew to
    // stay sharp.
    if (!qFuzzyCompare(m_emptyPixmap.devicePixelRatio(), ratio))
        renderEmptyPixmap();
    const Cpalette *palette = Cpalette::current();
    const QRect r = viewport()->contentsRect();
    const int inset = palette->metric(1015);
    const int radius = palette->metric(1016);
    QPainter painter(viewport());
    QPen pen(QColor(0x808080), palette->metric(1014));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setBrush(Qt::NoBrush);
    if (radius > 0) {
        // Dash lengths count in pen widths: with a pen 2 wide, the pattern is 16 on and 16 off.
        // Setting a pattern also switches the pen to a custom dash style.
        pen.setDashPattern({8, 8});
        painter.setPen(pen);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(r.adjusted(inset, inset, viewportMargins().right() - inset, -inset), radius, radius);
    } else {
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(r.adjusted(inset, inset, RightViewportMargin - inset, -inset));
    }
    // Device pixels back to logical ones, rounded to the nearest: 301 pixels at ratio 1.5 give
    // 200.67, so 201.
    const QSize logical(int(std::floor(m_emptyPixmap.width() / ratio + 0.5)),
                        int(std::floor(m_emptyPixmap.height() / ratio + 0.5)));
    const QPoint origin(r.left() + (r.width() - logical.width()) / 2, r.top() + (r.height() - logical.height()) / 2);
    painter.drawPixmap(QRect(origin, logical), m_emptyPixmap);
}

void MediaLibraryView::showContextMenu()
{
    QAbstractItemModel *current = model();
    if (!m_contextMenuEnabled || !current || current->rowCount() < 1)
        return;
    const QModelIndexList selected = selectedIndexes();
    QModelIndexList placeable;
    for (const QModelIndex &index : selected) {
        if (isPlaceable(index))
            placeable << index;
    }
    const QModelIndexList removable = removableSelection();
    // Stays empty unless exactly one item is selected, can be shown and has its file; an empty
    // path then leaves the entry out of the menu.
    QString path;
    if (selected.size() == 1 && selected.first().data(MediaLibraryModel::CanShowInShellRole).toBool() &&
        !selected.first().data(MediaLibraryModel::FileMissingRole).toBool())
        path = selected.first().data(MediaLibraryModel::FilePathRole).toString();

    const bool itemActions = !placeable.isEmpty() || !removable.isEmpty() || !path.isEmpty();
    // With two items and one of them selected, clearing would hardly differ from removing it: the
    // menu offers it from three items on, or when nothing selected can be removed.
    const bool clear = m_deleteButtons->isEnabled() && (removable.isEmpty() || current->rowCount() > 2);
    if (!itemActions && !clear)
        return;

    auto *menu = new CWindowMenu(Qt::Vertical, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<MediaLibraryView> self(this);
    if (!placeable.isEmpty()) {
        // The menu's actions run later, when rows may have moved or gone. Persistent indexes
        // follow the moves and turn invalid on removal, and the QPointer tells whether the view
        // itself still exists.
        const QList<QPersistentModelIndex> items(placeable.begin(), placeable.end());
        menu->addAction(
            QStringLiteral(":/svg/add-media-16.svg"), QStringLiteral("Добавить файл(ы) на таймлайн"),
            [self, items] {
                if (!self || !self->model())
                    return;
                QModelIndexList indexes;
                for (const QPersistentModelIndex &item : items) {
                    if (item.isValid())
                        indexes << item;
                }
                QMimeData *data = self->model()->mimeData(indexes);
                // The data stays owned here and is freed once control is back in the event loop,
                // so receivers may read it during the call but must not delete it. It can be null.
                emit self->placeOnTimeline(data, -1);
                if (data)
                    data->deleteLater();
            },
            MenuItemStyle);
    }
    if (!removable.isEmpty()) {
        const QList<QPersistentModelIndex> items(removable.begin(), removable.end());
        menu->addAction(
            QStringLiteral(":/svg/trash.svg"), QStringLiteral("Удалить файл(ы) из Медиатеки"),
            [self, items] {
                if (!self)
                    return;
                QModelIndexList indexes;
                for (const QPersistentModelIndex &item : items) {
                    if (item.isValid())
                        indexes << item;
                }
                emit self->remove(indexes);
            },
            MenuItemStyle);
    }
    if (!path.isEmpty()) {
        menu->addAction(
            QStringLiteral(":/svg/folder-outline.svg"), QStringLiteral("Показать в проводнике"),
            [path] { CSystemTools::instance().showInExplorer(path); }, MenuItemStyle);
    }
    if (clear) {
        menu->addAction(
            QStringLiteral(":/svg/trash.svg"), QStringLiteral("Очистить медиатеку"),
            [self] {
                if (self)
                    emit self->removeAll();
            },
            itemActions ? MenuItemAfterSeparatorStyle : MenuItemStyle);
    }
    menu->showAtCursor();
}

void MediaLibraryView::startDrag(Qt::DropActions)
{
    QModelIndexList indexes = selectedIndexes();
    bool audio = false;
    bool visual = false;
    for (const QModelIndex &index : indexes) {
        if (!isPlaceable(index))
            continue;
        const int type = index.data(MediaLibraryModel::ClipTypeRole).toInt();
        audio = audio || type == Enums::AudioClip;
        visual = visual || isVisualClip(type);
    }
    if (!audio && !visual)
        return;
    // One track takes the drop: pictures win over sound.
    for (int i = indexes.size() - 1; i >= 0; --i) {
        const QModelIndex &index = indexes.at(i);
        const bool isAudio = index.data(MediaLibraryModel::ClipTypeRole).toInt() == Enums::AudioClip;
        if (!isPlaceable(index) || (visual && isAudio))
            indexes.removeAt(i);
    }
    const bool audioOnly = audio && !visual;

    QAbstractItemDelegate *delegate = itemDelegate();
    QMimeData *data = model() ? model()->mimeData(indexes) : nullptr;
    if (!data || !delegate) {
        // Until setMimeData hands it to the drag, the data belongs to this function.
        delete data;
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(createPixmap(QSize(10, 10), devicePixelRatioF()));

    ClipPainter *painter = clipPainterOf(delegate);
    if (painter) {
        const QModelIndex current = currentIndex();
        // The current item leads the drag picture. The index is -1 if the item was filtered out
        // above and 0 if it is first already; neither needs a move. The mime data, made earlier,
        // keeps the selection order.
        const int at = indexes.indexOf(current);
        if (at > 0)
            indexes.move(at, 0);
        DragParams params;
        params.type = DndVisualizer::DragFromLibrary;
        params.picture = visual;
        params.audio = audioOnly;
        params.pixmap = painter->dragPixmap(this, indexes);
        if (audioOnly) {
            const double ratio = params.pixmap.devicePixelRatio();
            // The middle of the top edge in logical pixels, rounded up: 301 pixels at ratio 2 give
            // 75.25, so 76.
            params.hotSpot = QPoint(int(std::ceil(params.pixmap.width() / ratio * 0.5)), 0);
        } else {
            const CPanelDraw *frame = frameOf(delegate);
            // The cursor's offset from the tile's content, inside margin and border: cursor x 130,
            // tile x 100, margin 4 and border 1 give 25.
            const QPoint itemTopLeft = viewport()->mapToGlobal(visualRect(current).topLeft());
            params.hotSpot = QCursor::pos() - (itemTopLeft + QPoint(frame->margins().left(), frame->margins().top()) +
                                               QPoint(frame->borderWidths().left(), frame->borderWidths().top()));
        }
        DndVisualizer *visualizer = DndVisualizer::instance();
        // Both connections have to stand before exec, which blocks until the drag is over. The
        // icon starts disabled and shows once a target offers an action; the parameters are reset
        // when the drag object dies.
        connect(drag, &QDrag::actionChanged, visualizer,
                [visualizer](Qt::DropAction action) { visualizer->setDragIconEnabled(action != Qt::IgnoreAction); });
        connect(drag, &QObject::destroyed, visualizer, [visualizer] { visualizer->resetDragParams(); });
        visualizer->setDragIconEnabled(false);
        visualizer->setDragParams(params);
    }
    // Losing the focus makes event() clear the selection, so this has to follow the steps that
    // read it.
    clearFocus();
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void updateLibraryViewStyle(QAbstractItemView *view)
{
    // The scroll view look applies to any item view; the tile style is updated just for the two
    // library delegates.
    Cpalette::current()->applyScrollView(view, ListViewStyle);
    if (auto *library = qobject_cast<MediaLibraryDelegate *>(view->itemDelegate()))
        library->updateStyle();
    else if (auto *simple = qobject_cast<SimpleLibraryDelegate *>(view->itemDelegate()))
        simple->updateStyle();
}

void retranslateLibraryView(QAbstractItemView *view)
{
    if (ClipPainter *painter = clipPainterOf(view->itemDelegate()))
        painter->retranslate();
}
