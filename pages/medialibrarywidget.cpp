/*
 * Builds the media library page: a toolbar with add and filter buttons, a tile view and a footer
 * for choosing colours. The view shows a proxy over the library model, so handlers map proxy
 * indexes to the source before they change anything. One view serves two folders: setFolder swaps
 * its delegate, filter, sort order and permissions between the user's files and the colour
 * samples. Adding a colour moves it from the samples to the user's files and keeps it in
 * pendingSelection, which the next change of folder selects; removing it moves it back.
 */
#include "pages/medialibrarywidget.h"

#include "document/document.h"
#include "document/idocumenthost.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/enums.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"
#include "library/medialibraryproxymodel.h"
#include "pages/medialibraryview.h"
#include "storage/documentsstorage.h"
#include "storage/istoragehost.h"
#include "uilib/csystemtools.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cdelimiter.h"
#include "widgets/shrinkablebutton.h"
#include "widgets/thumbcache.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int PageStyle = 1029;
constexpr int ToolbarWithTitle = 1;
constexpr int AddFilesStyle = 1016;
constexpr int AddColorStyle = 1009;
constexpr int FilterStyle = 1018;
constexpr int DelimiterStyle = 1070;
constexpr int QuestionIcon = 8;

const QString UsersFolder = MediaItemsUuids::UsersFolder;
const QString ColorSamplesFolder = MediaItemsUuids::ColorSamplesFolder;

// One list shared by all pages and built on first use. It is empty until setSupportedFormats is
// called, and addMediaFiles then accepts no path.
MediaLibraryWidget::Formats &registeredFormats()
{
    static MediaLibraryWidget::Formats formats;
    return formats;
}

QString patterns(const QStringList &suffixes)
{
    QString text;
    // The suffixes mp4 and mov give "*.mp4 *.mov ", the space-separated form a Qt file filter
    // takes.
    for (const QString &suffix : suffixes)
        text += QStringLiteral("*.%1 ").arg(suffix);
    return text;
}

} // namespace

// Holds the page's state and handlers. It is a child object of the page, so Qt deletes it with the
// page, and connections made with it as context end at the same moment.
class MediaLibraryWidget::Private : public QObject
{
public:
    explicit Private(MediaLibraryWidget *page)
        : QObject(page)
        , q(page)
    {
    }

    void onFilterToggled(CButton *button, bool checked);
    void syncFilterButtons(Enums::ClipTypes type);
    void updateTitle(const QString &folderUuid);
    void updateEmptyState();
    void updateFooter();
    void onDoubleClicked(const QModelIndex &index);
    void addSelectedColors();
    void onRemove(const QModelIndexList &indexes);
    void onRemoveAll();
    void removeItems(const QModelIndexList &indexes);
    void updateAddColorButton();
    void fitAddButtons();
    bool inColorSamples() const { return proxyModel->folderUuid() == ColorSamplesFolder; }

    MediaLibraryWidget *q;
    CButton *allButton = nullptr;
    CButton *photoButton = nullptr;
    CButton *audioButton = nullptr;
    CButton *videoButton = nullptr;
    CButton *notUsedButton = nullptr;
    ShrinkableButton *addFilesButton = nullptr;
    ShrinkableButton *addColorButton = nullptr;
    MediaLibraryView *view = nullptr;
    MediaLibraryModel *libraryModel = nullptr;
    MediaLibraryProxyModel *proxyModel = nullptr;
    // The type filter in force before the colours were opened; setFolder puts it back on the way
    // out.
    int savedClipTypeFilter = Enums::UndefinedClip;
    // Source indexes of the colours just added, kept until setFolder leaves the samples and
    // selects them. They are persistent because the items change folder in the meantime.
    QVector<QPersistentModelIndex> pendingSelection;
    // The last state signalled by isEmptyChanged. It starts as true, so a page that is empty from
    // the start sends nothing.
    bool isEmpty = true;
    // Connections to the current library model, kept so that setLibraryModel can cut them when the
    // model is replaced.
    QVector<QMetaObject::Connection> modelConnections;
};

void MediaLibraryWidget::setSupportedFormats(const Formats &formats)
{
    registeredFormats() = formats;
}

MediaLibraryWidget::Formats MediaLibraryWidget::supportedFormats()
{
    return registeredFormats();
}

MediaLibraryWidget::MediaLibraryWidget(MediaLibraryModel *model, QWidget *parent)
    : PageWithToolbar(PageStyle, ToolbarWithTitle, parent, true)
    , d(new Private(this))
{
    QBoxLayout *buttons = toolbarButtonsLayout();
    buttons->setSpacing(0);
    const int m = Cpalette::current()->metric(1012);
    d->addFilesButton = new ShrinkableButton(AddFilesStyle, QStringLiteral(":/svg/add-media-10.svg"), this);
    d->addColorButton = new ShrinkableButton(AddColorStyle, QStringLiteral(":/svg/add-color.svg"), this);
    d->allButton = new CButton(FilterStyle, QStringLiteral(":/svg/modelfilter-all.svg"), this);
    d->videoButton = new CButton(FilterStyle, QStringLiteral(":/svg/modelfilter-video.svg"), this);
    d->photoButton = new CButton(FilterStyle, QStringLiteral(":/svg/modelfilter-photo.svg"), this);
    d->audioButton = new CButton(FilterStyle, QStringLiteral(":/svg/modelfilter-audio.svg"), this);
    d->notUsedButton = new CButton(FilterStyle, QStringLiteral(":/svg/modelfilter-notused.svg"), this);
    buttons->addWidget(d->addFilesButton);
    buttons->addSpacing(m);
    buttons->addWidget(d->addColorButton);
    buttons->addSpacing(m);
    buttons->addStretch();
    buttons->addWidget(d->allButton);
    buttons->addWidget(d->videoButton);
    buttons->addWidget(d->photoButton);
    buttons->addWidget(d->audioButton);
    buttons->addSpacing(m);
    buttons->addWidget(new CDelimiter(DelimiterStyle, Qt::Horizontal, this));
    buttons->addWidget(d->notUsedButton);
    // Hiding used files combines with any type filter, so this button must not take part in the
    // exclusive choice among the others.
    d->notUsedButton->setExclusive(false);
    // On a narrow window the add buttons give up their texts (then the ends of them) rather than widen
    // the page.
    toolbar()->setSizePolicy(QSizePolicy::Preferred, toolbar()->sizePolicy().verticalPolicy());
    connect(toolbar(), &CWidgetBase::resized, d, [this] { d->fitAddButtons(); });
    // Shown again (back from the colours), they fit the width the toolbar has now. A hide needs nothing,
    // and comes while the page is taken apart too.
    connect(toolbar()->buttonsContainer(), &CWidgetBase::visibilityChanged, d, [this](bool shown) {
        if (shown)
            d->fitAddButtons();
    });

    d->proxyModel = new MediaLibraryProxyModel(this);
    d->proxyModel->setExcludedFolders({MediaItemsUuids::RemovedFolder, MediaItemsUuids::HiddenFolder});
    d->view = new MediaLibraryView(MediaLibraryView::MediaLibrary, this);
    d->view->setModel(d->proxyModel);
    contentLayout()->addWidget(d->view);
    setFocusProxy(d->view);

    // Needs the buttons, the proxy and the view: it updates the empty state and the visibility of
    // the colour button straight away.
    setLibraryModel(model);
    setFooterButtons(Cancel | Apply);

    // A button that goes off reports too; onFilterToggled acts just on the one that goes on.
    for (CButton *button : {d->allButton, d->photoButton, d->audioButton, d->videoButton})
        connect(button, &CButton::toggled, d, [this, button](bool checked) { d->onFilterToggled(button, checked); });
    connect(d->notUsedButton, &CButton::toggled, d,
            [this] { d->proxyModel->setHideUsed(d->notUsedButton->isChecked()); });
    connect(d->addFilesButton, &CButton::clicked, this, &MediaLibraryWidget::chooseMediaFiles);
    connect(d->addColorButton, &CButton::clicked, this, &MediaLibraryWidget::addColorClicked);
    connect(footerButton(Cancel), &CButton::clicked, this, &MediaLibraryWidget::finished);
    connect(footerButton(Apply), &CButton::clicked, d, [this] { d->addSelectedColors(); });
    // These cover row changes in the proxy, from filtering as well as from the library. A reset of
    // the library model is watched in setLibraryModel.
    connect(d->proxyModel, &QAbstractItemModel::rowsInserted, d, [this] { d->updateEmptyState(); });
    connect(d->proxyModel, &QAbstractItemModel::rowsRemoved, d, [this] { d->updateEmptyState(); });
    connect(d->proxyModel, &QAbstractItemModel::layoutChanged, d, [this] { d->updateEmptyState(); });
    connect(d->proxyModel, &MediaLibraryProxyModel::folderUuidChanged, d,
            [this](const QString &uuid) { d->updateTitle(uuid); });
    connect(d->proxyModel, &MediaLibraryProxyModel::filterClipTypeChanged, d,
            [this](Enums::ClipTypes type) { d->syncFilterButtons(type); });
    connect(d->view, &MediaLibraryView::emptyLibraryClicked, this, &MediaLibraryWidget::chooseMediaFiles);
    connect(d->view, &MediaLibraryView::placeOnTimeline, this, &MediaLibraryWidget::placeOnTimelineClicked);
    connect(d->view, &QAbstractItemView::doubleClicked, d,
            [this](const QModelIndex &index) { d->onDoubleClicked(index); });
    connect(d->view, &MediaLibraryView::remove, d, [this](const QModelIndexList &indexes) { d->onRemove(indexes); });
    connect(d->view, &MediaLibraryView::removeAll, d, [this] { d->onRemoveAll(); });
    // This follows the selection model the view has now, so it has to come after the view's
    // setModel, which installs a new one. Replacing the library model changes just the proxy's
    // source and leaves the connection intact.
    connect(d->view->selectionModel(), &QItemSelectionModel::selectionChanged, d, [this] { d->updateFooter(); });
    // The hover preview's frames belong to the thumbnail generator: it forgets them once nothing
    // is hovered.
    connect(d->view, &MediaLibraryView::indexLeaved, this, [] {
        if (ThumbGenerator *generator = ThumbCache::instance()->generator())
            generator->releaseFrameStrip();
    });

    d->allButton->setChecked(true);
    d->photoButton->setChecked(false);
    d->audioButton->setChecked(false);
    d->videoButton->setChecked(false);

    setFolder(UsersFolder);
    applyStyle();
    updateLibraryViewStyle(d->view);
    retranslate();
}

MediaLibraryWidget::~MediaLibraryWidget() = default;

MediaLibraryModel *MediaLibraryWidget::libraryModel() const
{
    return d->libraryModel;
}

MediaLibraryProxyModel *MediaLibraryWidget::proxyModel() const
{
    return d->proxyModel;
}

MediaLibraryView *MediaLibraryWidget::view() const
{
    return d->view;
}

// Null is accepted and leaves the page with an empty proxy. The old model is detached from the
// proxy and its connections are cut before the new one comes in, and both the active and the saved
// type filter go back to showing everything.
void MediaLibraryWidget::setLibraryModel(MediaLibraryModel *model)
{
    if (d->libraryModel) {
        d->proxyModel->setSourceModel(nullptr);
        for (const QMetaObject::Connection &connection : d->modelConnections)
            disconnect(connection);
        d->modelConnections.clear();
        d->libraryModel = nullptr;
    }
    d->savedClipTypeFilter = Enums::UndefinedClip;
    d->proxyModel->setFilterClipType(Enums::UndefinedClip);
    if (model) {
        d->libraryModel = model;
        d->proxyModel->setSourceModel(model);
        // Connected after setSourceModel, where the proxy hooks up its own slots, so the proxy has
        // dealt with the reset before its rows are counted.
        d->modelConnections << connect(model, &QAbstractItemModel::modelReset, d, [this] { d->updateEmptyState(); });
        d->modelConnections << connect(model, &MediaLibraryModel::selectRequest, this,
                                       &MediaLibraryWidget::selectItems);
    }
    setEnabled(true);
    d->updateEmptyState();
    d->updateAddColorButton();
}

void MediaLibraryWidget::showUserFiles()
{
    setFolder(UsersFolder);
}

void MediaLibraryWidget::showColorSamples()
{
    setFolder(ColorSamplesFolder);
}

void MediaLibraryWidget::setFolder(const QString &folderUuid)
{
    // Asking for the folder already shown does nothing; a pending selection is not applied then
    // either.
    if (d->proxyModel->folderUuid() == folderUuid)
        return;
    // Painting is held back until the steps below are done, so the mix of old rows and new tiles
    // is never drawn.
    setUpdatesEnabled(false);
    const Cpalette *palette = Cpalette::current();
    if (folderUuid == ColorSamplesFolder) {
        // The colours keep the page's width; a page laid out narrower than its hint (a small screen)
        // keeps the width it has.
        setMinimumWidth(isVisible() ? qMin(sizeHint().width(), width()) : sizeHint().width());
        d->pendingSelection.clear();
        // Saved before the next line overwrites it. If photos were filtered, coming back from the
        // colours filters photos again.
        d->savedClipTypeFilter = int(d->proxyModel->filterClipType());
        d->proxyModel->setFilterClipType(Enums::ColorClip);
        d->proxyModel->setSortMode(MediaLibraryProxyModel::SourceOrder);
        d->view->setViewKind(MediaLibraryView::SimpleList);
        contentLayout()->setContentsMargins(palette->margins(1018));
    } else {
        d->proxyModel->setFilterClipType(Enums::ClipTypes(QFlag(d->savedClipTypeFilter)));
        d->proxyModel->setSortMode(MediaLibraryProxyModel::ByTimeAdded);
        d->view->setViewKind(MediaLibraryView::MediaLibrary);
        contentLayout()->setContentsMargins(palette->margins(1008));
        setMinimumWidth(0);
    }
    d->proxyModel->setFolderUuid(folderUuid);
    const bool users = folderUuid == UsersFolder;
    // Colours are just picked in their folder: no context menu, no removal, and no dragging while
    // the left button is down.
    d->view->setContextMenuEnabled(users);
    d->view->setDeleteButtonsEnabled(users);
    d->view->setPlainMouseMove(users);
    d->updateEmptyState();
    d->updateFooter();
    setUpdatesEnabled(true);
    if (!d->pendingSelection.isEmpty()) {
        // selectItems takes its argument by reference, so it gets a copy that does not depend on
        // the member. If the restored filter hides the new colours, it drops that filter.
        const QVector<QPersistentModelIndex> pending = d->pendingSelection;
        selectItems(pending);
        d->pendingSelection.clear();
    }
}

void MediaLibraryWidget::Private::onFilterToggled(CButton *button, bool checked)
{
    // With one button going on, another goes off and reports as well; acting on both would set the
    // filter twice.
    if (!checked)
        return;
    if (button == allButton) {
        proxyModel->setFilterClipType(Enums::UndefinedClip);
        // With the filter lifted, more rows appear around the selected item, so it is scrolled
        // back into sight.
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        if (!selected.isEmpty())
            view->scrollTo(selected.first(), QAbstractItemView::PositionAtTop);
    } else if (button == photoButton) {
        proxyModel->setFilterClipType(Enums::PhotoClip);
    } else if (button == audioButton) {
        proxyModel->setFilterClipType(Enums::AudioClip);
    } else if (button == videoButton) {
        proxyModel->setFilterClipType(Enums::VideoClip);
    }
}

// Follows filter changes that did not come from a button, such as those of setFolder and
// selectItems. Checking a button leads back to onFilterToggled, which asks for the same type
// again. ColorClip matches none of the four.
void MediaLibraryWidget::Private::syncFilterButtons(Enums::ClipTypes type)
{
    const int value = int(type);
    allButton->setChecked(value == Enums::UndefinedClip);
    photoButton->setChecked(value == Enums::PhotoClip);
    audioButton->setChecked(value == Enums::AudioClip);
    videoButton->setChecked(value == Enums::VideoClip);
}

// For any other folder the title stays as it was.
void MediaLibraryWidget::Private::updateTitle(const QString &folderUuid)
{
    if (folderUuid == UsersFolder)
        q->toolbar()->setTitle(QStringLiteral("Медиатека"));
    else if (folderUuid == ColorSamplesFolder)
        q->toolbar()->setTitle(QStringLiteral("Добавить цветной объект"));
}

void MediaLibraryWidget::Private::updateEmptyState()
{
    const bool empty = proxyModel->rowCount() == 0;
    // The view is told each time and ignores a repeated value itself; the signal goes out just
    // when the state flips.
    view->setEmptyState(empty);
    if (empty != isEmpty) {
        isEmpty = empty;
        emit q->isEmptyChanged(empty);
    }
}

void MediaLibraryWidget::Private::updateFooter()
{
    if (inColorSamples()) {
        q->setFooterVisible(true);
        // Without a selected colour there is nothing to add, so the button stays disabled until
        // one is picked.
        q->footerButton(Apply)->setEnabled(view->selectionModel()->hasSelection());
    } else {
        q->setFooterVisible(false);
    }
}

void MediaLibraryWidget::Private::updateAddColorButton()
{
    // Without a model the button stays visible. Showing or hiding it changes the room left in the
    // toolbar, hence the new fit afterwards.
    addColorButton->setVisible(!libraryModel || libraryModel->hasColorSamples());
    fitAddButtons();
}

void MediaLibraryWidget::Private::fitAddButtons()
{
    // The colour button, the one used less, gives up its text first and takes it back last.
    ShrinkableButton::fitIntoToolbar(q->toolbar(), {addColorButton, addFilesButton});
}

void MediaLibraryWidget::Private::onDoubleClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (inColorSamples()) {
        // A double click among the colours does the same as the footer's add button: it takes the
        // whole selection, not just the clicked item.
        addSelectedColors();
        return;
    }
    if (!libraryModel || !index.data(MediaLibraryModel::CanPlaceOnTimelineRole).toBool() ||
        index.data(MediaLibraryModel::FileMissingRole).toBool())
        return;
    // The view hands out proxy indexes, but the library model can work just with its own.
    QMimeData *data = libraryModel->mimeData({proxyModel->mapToSource(index)});
    // The receivers get the data for the length of the call; it may be null, and it is deleted
    // here afterwards.
    emit q->placeOnTimelineClicked(data, -1);
    if (data)
        data->deleteLater();
}

void MediaLibraryWidget::Private::addSelectedColors()
{
    pendingSelection.clear();
    if (!libraryModel)
        return;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    QList<QPersistentModelIndex> items;
    // Collected first, because moving a colour out of the samples folder removes its row from the
    // proxy and shifts the others. Persistent source indexes stay valid through that.
    for (const QModelIndex &index : selected)
        items << QPersistentModelIndex(proxyModel->mapToSource(index));
    for (const QPersistentModelIndex &item : items) {
        const QString uuid = item.data(MediaLibraryModel::ItemUuidRole).toString();
        if (!item.isValid() || uuid.isEmpty())
            continue;
        // The time and the two permissions are set before the move, so the item reaches the user's
        // files ready to be sorted by time, removed and placed.
        libraryModel->setData(item, QDateTime::currentDateTime(), MediaLibraryModel::TimeAddedRole);
        libraryModel->setData(item, true, MediaLibraryModel::CanRemoveRole);
        libraryModel->setData(item, true, MediaLibraryModel::CanPlaceOnTimelineRole);
        libraryModel->setItemFolder(MediaLibraryModel::MoveToFolder, uuid, UsersFolder, false);
        pendingSelection.append(item);
    }
    updateAddColorButton();
    // The signal goes out even if nothing was selected. The folder is not changed here; the
    // pending colours wait for the next setFolder.
    emit q->finished();
}

void MediaLibraryWidget::Private::onRemove(const QModelIndexList &indexes)
{
    // Colours go without a question, since removeItems just returns them to the samples. An empty
    // list counts as all colours too, and nothing is then removed. One file among the colours is
    // enough to bring up the question.
    const bool onlyColours = std::all_of(indexes.begin(), indexes.end(), [](const QModelIndex &index) {
        return index.data(MediaLibraryModel::ClipTypeRole).toInt() == Enums::ColorClip;
    });
    if (!onlyColours) {
        const QString text =
            indexes.size() == 1
                ? QStringLiteral("Вы уверены, что хотите удалить файл «%1» из медиатеки?")
                      .arg(indexes.first().data(MediaLibraryModel::TitleRole).toString())
                : QStringLiteral("Вы уверены, что хотите удалить %1 файлов из медиатеки?").arg(indexes.size());
        const int answer = CSystemTools::instance().messageBox(text, QStringLiteral("Важно!"), QuestionIcon,
                                                               QStringLiteral("Нет"), QStringLiteral("Да"));
        // The buttons are passed as no, then yes, and 2 means the second; any other answer keeps
        // the files.
        if (answer != 2)
            return;
    }
    removeItems(indexes);
}

void MediaLibraryWidget::Private::onRemoveAll()
{
    QModelIndexList all;
    // The rows come from the proxy, so items it filters out are not in the list.
    for (int row = 0; row < proxyModel->rowCount(); ++row)
        all << proxyModel->index(row, 0);
    if (all.isEmpty())
        return;
    const int answer = CSystemTools::instance().messageBox(QStringLiteral("Очистить медиатеку полностью?"),
                                                           QStringLiteral("Вы уверены?"), QuestionIcon,
                                                           QStringLiteral("Нет"), QStringLiteral("Да"));
    if (answer == 2)
        removeItems(all);
}

void MediaLibraryWidget::Private::removeItems(const QModelIndexList &indexes)
{
    if (!libraryModel)
        return;
    QList<QPersistentModelIndex> items;
    // Accepts indexes of either model and brings them to the source. They are persistent because
    // each removal below can shift the rows of the items still to come.
    for (const QModelIndex &index : indexes)
        items << QPersistentModelIndex(index.model() == proxyModel ? proxyModel->mapToSource(index) : index);
    for (int i = items.size() - 1; i >= 0; --i) {
        const QPersistentModelIndex &item = items.at(i);
        if (!item.isValid())
            continue;
        const QString uuid = item.data(MediaLibraryModel::ItemUuidRole).toString();
        if (item.data(MediaLibraryModel::ClipTypeRole).toInt() == Enums::ColorClip) {
            // A colour is not deleted: it loses the permissions addSelectedColors gave it and
            // returns to the samples, where it can be picked again.
            libraryModel->setData(item, false, MediaLibraryModel::CanRemoveRole);
            libraryModel->setData(item, false, MediaLibraryModel::CanPlaceOnTimelineRole);
            libraryModel->setItemFolder(MediaLibraryModel::MoveToFolder, uuid, ColorSamplesFolder, false);
        } else {
            libraryModel->removeItem(uuid);
        }
    }
    // The number of colours left in the samples may have changed, and the colour button's
    // visibility hangs on it.
    updateAddColorButton();
}

// Takes indexes of the library model. Those the proxy still does not show once the type filter is
// lifted, such as items in another folder, are left out, and if none remains the selection is
// cleared.
void MediaLibraryWidget::selectItems(const QVector<QPersistentModelIndex> &sourceIndexes)
{
    MediaLibraryProxyModel *proxy = d->proxyModel;
    const bool someHidden = std::any_of(sourceIndexes.begin(), sourceIndexes.end(), [proxy](const QModelIndex &index) {
        return !proxy->mapFromSource(index).isValid();
    });
    if (someHidden && int(proxy->filterClipType()) != Enums::UndefinedClip) {
        // The saved filter is dropped as well, or coming back from the colours would hide these
        // items again.
        d->savedClipTypeFilter = Enums::UndefinedClip;
        proxy->setFilterClipType(Enums::UndefinedClip);
    }
    QVector<int> rows;
    for (const QPersistentModelIndex &index : sourceIndexes) {
        const QModelIndex row = proxy->mapFromSource(index);
        if (row.isValid())
            rows << row.row();
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelectionModel *selection = d->view->selectionModel();
    if (rows.isEmpty()) {
        selection->clearSelection();
        return;
    }
    // Making a row current also changes the selection, so this comes before the final select,
    // which replaces the selection with the full set.
    d->view->setCurrentIndex(proxy->index(rows.first(), 0));
    QItemSelection ranges;
    int start = rows.first();
    // Joins neighbouring rows into ranges. Rows 2, 3, 4 and 7 give 2 to 4 when 7 turns out not to
    // follow 4, then 7 to 7 when i reaches the size. The loop runs one step past the end to close
    // the last range, and the size test comes first so that at(i) is not read there.
    for (int i = 1; i <= rows.size(); ++i) {
        if (i == rows.size() || rows.at(i) != rows.at(i - 1) + 1) {
            ranges.select(proxy->index(start, 0), proxy->index(rows.at(i - 1), 0));
            if (i < rows.size())
                start = rows.at(i);
        }
    }
    selection->select(ranges, QItemSelectionModel::ClearAndSelect);
    d->view->scrollTo(proxy->index(rows.first(), 0), QAbstractItemView::PositionAtTop);
    // The view is the page's focus proxy, so it gets the keyboard and Delete acts on the new
    // selection.
    setFocus();
}

QString MediaLibraryWidget::fileDialogFilter()
{
    // The three lists are filled in by one arg call: %1 is audio, %2 images, %3 video. The first
    // entry joins all three.
    const Formats formats = registeredFormats();
    // The interface speaks Russian, the filter names too.
    return QStringLiteral("Медиафайлы (%1 %2 %3);;Аудиофайлы (%1);;Изображения (%2);;Видеофайлы (%3);;"
                          "Все файлы (*.*)")
        .arg(patterns(formats.audio), patterns(formats.image), patterns(formats.video));
}

void MediaLibraryWidget::chooseMediaFiles()
{
    const QStringList files = CSystemTools::instance().getOpenFileNames(
        QStringLiteral("Выберите файлы для добавления в медиатеку"), fileDialogFilter());
    // An empty list means the dialog was cancelled.
    if (files.isEmpty())
        return;
    // The files are added from the event loop, after the click that opened the dialog has been
    // handled. The list is captured by value, as the local one is gone by then.
    QTimer::singleShot(0, this, [this, files] { addMediaFiles(files); });
}

void MediaLibraryWidget::addMediaFiles(const QStringList &paths)
{
    const Formats formats = registeredFormats();
    QSet<QString> suffixes;
    for (const QStringList *list : {&formats.video, &formats.image, &formats.audio}) {
        for (const QString &suffix : *list)
            suffixes.insert(suffix.toLower());
    }
    QStringList kept;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        // The text after the last dot decides, in lower case: "Clip.MP4" counts as mp4, "a.tar.gz"
        // as gz, and a name without a dot is dropped.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && suffixes.contains(name.mid(dot + 1).toLower()))
            kept << path;
    }
    // If no path is kept the model is left alone, but the save and the switch to the user's files
    // below still take place.
    if (d->libraryModel && !kept.isEmpty())
        d->libraryModel->addFiles(kept);
    // The project is written at once, so that the new files survive a crash: on the storage's worker,
    // which tells the user when the write fails.
    if (IDocumentHost *host = IDocumentHost::instance()) {
        Document *document = host->currentDocument();
        IStorageHost *storageHost = IStorageHost::instance();
        if (document && storageHost && storageHost->documentsStorage())
            storageHost->documentsStorage()->saveDocumentInBackground(document);
    }
    setFolder(UsersFolder);
    // Comes before setFocus because a widget receives the keyboard focus just while its window is
    // active.
    activateWindow();
    setFocus();
}

void MediaLibraryWidget::retranslate()
{
    PageWithToolbar::retranslate();
    retranslateLibraryView(d->view);
    // The title depends on the folder, so it is written again from the one the proxy shows now.
    d->updateTitle(d->proxyModel->folderUuid());
    d->allButton->setToolTip(QStringLiteral("Показать всё"));
    d->photoButton->setToolTip(QStringLiteral("Только изображения"));
    d->audioButton->setToolTip(QStringLiteral("Только аудио"));
    d->videoButton->setToolTip(QStringLiteral("Только видео"));
    d->notUsedButton->setToolTip(QStringLiteral("Скрыть уже использованные файлы"));
    d->addFilesButton->setFullText(QStringLiteral("Добавить файлы"));
    d->addFilesButton->updateText();
    d->addColorButton->setFullText(QStringLiteral("Добавить цвет"));
    d->addColorButton->updateText();
    // The new texts differ in length, so the buttons are fitted once both are set.
    d->fitAddButtons();
    footerButton(Cancel)->setText(QStringLiteral("Отмена"));
    footerButton(Apply)->setText(QStringLiteral("Добавить"));
    // setEmptyText strips the font families and replaces the 15pt size by literal match, so a
    // change in their spelling or spacing here has to be matched there.
    d->view->setEmptyText(QStringLiteral(
        "<span style='color: #afafaf; font-family: Segoe UI, Tahoma; font-size:15pt;'>Перетащите медиафайлы сюда, "
        "чтобы добавить их в медиатеку</span><br><span style='color: #afafaf; font-family: Segoe UI Semibold, "
        "Tahoma; font-size:10pt;'>Или нажмите для выбора файлов…</span>"));
}

void MediaLibraryWidget::applyStyle()
{
    PageWithToolbar::applyStyle();
    // A call that comes before the view exists styles just the page; the constructor styles the
    // view itself once it is built.
    if (d && d->view)
        updateLibraryViewStyle(d->view);
}
