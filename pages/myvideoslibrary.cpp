/*
 * Files the storage's documents as tiles under day groups and turns clicks, menu choices and keys
 * into requests to the storage, the host and the shell. Two maps have to stay in step: one from a
 * day to its group and tiles, one from a document to its tile. addDocument fills both,
 * removeDocument clears both, and a changed modification time either re-sorts the tile in its
 * group or sends it through both calls. Deleting a project does not touch the maps directly; the
 * storage's signal does that. Actions that open a dialog hold their document in a QPointer and
 * test it again afterwards.
 */
#include "pages/myvideoslibrary.h"

#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/settingsprovider.h"
#include "pages/iprojectsshell.h"
#include "pages/myvideosclipwidget.h"
#include "pages/myvideosgroupwidget.h"
#include "storage/documentsstorage.h"
#include "storage/istoragehost.h"
#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/style/cpalette.h"
#include "uilib/style/cuifont.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cborder.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/clipwidgetsgroup.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMap>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int PageStyle = 1033;
constexpr int ToolbarKind = 1;
constexpr int ToolbarButtonStyle = 1009;
constexpr int ToolbarSpacingMetric = 1012;
constexpr int FontSizeMetric = 1008;
constexpr int ContentMargins = 1009;
constexpr int MenuStyle = 2;
constexpr int MenuItemStyle = 16;
constexpr int FolderItemStyle = 1013;

DocumentsStorage *storage()
{
    // The host or its storage may be absent, so callers test the result before use.
    IStorageHost *host = IStorageHost::instance();
    return host ? host->documentsStorage() : nullptr;
}

Document *currentDocument()
{
    IDocumentHost *host = IDocumentHost::instance();
    return host ? host->currentDocument() : nullptr;
}

// Whether a copy of the project is being made: it can be neither copied again nor deleted until then.
bool isBeingCopied(const Document *document)
{
    const DocumentsStorage *documents = storage();
    // Without a storage nothing counts as being copied.
    return documents && documents->isBeingCopied(document);
}

// Whether the folder holds anything at all (files, folders, links, hidden entries).
bool hasEntries(const QString &folder)
{
    // A folder that does not exist gives an empty list too, so it counts as holding nothing;
    // importTargetFolder relies on that.
    return !QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// One day's group widget with its tiles. The vector is in order of arrival, not of display; the
// display order lives in the group's layout.
struct DayGroup
{
    MyVideosGroupWidget *widget = nullptr;
    QVector<MyVideosClipWidget *> tiles;
};

} // namespace

// The page's widgets and maps. Being a QObject gives connectTile its connect(), while the receiver
// named there is the page. The members only point at widgets, so deleting this object frees none
// of them.
class MyVideosLibrary::Private : public QObject
{
public:
    MyVideosLibrary *page = nullptr;
    ClipsScrollArea *scrollArea = nullptr;
    QWidget *content = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    CButton *newProjectButton = nullptr;
    CButton *importButton = nullptr;
    // Keyed by Julian day. An invalid date has the smallest qint64 as its number, so the group of
    // unknown dates sorts below every real day and ends up last on the page. An entry goes away
    // together with its last tile.
    QMap<qint64, DayGroup> days;
    // One tile per document. The key is a bare pointer, so the entry has to leave before the
    // document is destroyed; documentAboutToBeRemoved sees to that.
    QMap<Document *, MyVideosClipWidget *> tiles;
    ProjectDayClock clock;

    MyVideosGroupWidget *groupFor(const QDate &day);
    void connectTile(MyVideosClipWidget *tile);
};

MyVideosLibrary::MyVideosLibrary(QWidget *parent, const ProjectDayClock &clock)
    : PageWithToolbar(PageStyle, ToolbarKind, parent, true)
    , IDocumentDependent(this, 0)
    , d(new Private)
{
    d->page = this;
    d->clock = clock;

    d->content = new QWidget;
    d->content->setAutoFillBackground(false);
    d->contentLayout = new QVBoxLayout(d->content);
    d->contentLayout->setSpacing(0);
    // This stretch stays the last item and pushes the groups to the top; groupFor counts on it
    // when it places the oldest group.
    d->contentLayout->addStretch();
    d->scrollArea = new ClipsScrollArea(d->content, contentWidget());
    d->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    d->scrollArea->setFocusPolicy(Qt::WheelFocus);
    d->scrollArea->setWidgetResizable(true);
    contentLayout()->addWidget(d->scrollArea);

    d->newProjectButton = new CButton(ToolbarButtonStyle, QStringLiteral(":/svg/add-media-10.svg"), toolbar());
    d->importButton = new CButton(ToolbarButtonStyle, QStringLiteral(":/svg/import-document.svg"), toolbar());
    toolbarButtonsLayout()->addWidget(d->newProjectButton);
    toolbarButtonsLayout()->addWidget(d->importButton);
    toolbarButtonsLayout()->addStretch();

    // The constructor makes no tiles: they come with these signals or with a direct call of
    // addDocuments or addDocument. If there is no storage at this moment, the page stays
    // unconnected to it.
    if (DocumentsStorage *documents = storage()) {
        connect(documents, &DocumentsStorage::storageChanged, this, &MyVideosLibrary::addDocuments);
        connect(documents, &DocumentsStorage::documentAdded, this, &MyVideosLibrary::addDocument);
        connect(documents, &DocumentsStorage::documentAboutToBeRemoved, this, &MyVideosLibrary::removeDocument);
        // A copy arrives once its worker is done; the page goes on meanwhile.
        connect(documents, &DocumentsStorage::copyFinished, this, [this](Document *, Document *copy) {
            // A null copy leaves the selection as it was. The copy needs its tile by now, as
            // selectDocument does nothing for a document without one.
            if (copy)
                selectDocument(copy);
        });
    }
    connect(d->newProjectButton, &CButton::clicked, this, &MyVideosLibrary::newProject);
    connect(d->importButton, &CButton::clicked, this, &MyVideosLibrary::importProject);
    // Both calls reach into the buttons, the toolbar and the scroll area, so they come after all
    // of these are made.
    retranslate();
    updateStyle();
}

MyVideosLibrary::~MyVideosLibrary()
{
    delete d;
}

ClipsScrollArea *MyVideosLibrary::scrollArea() const
{
    return d->scrollArea;
}

CButton *MyVideosLibrary::newProjectButton() const
{
    return d->newProjectButton;
}

CButton *MyVideosLibrary::importButton() const
{
    return d->importButton;
}

// Reads the layout and not the days map, because the map runs from the oldest day to the newest.
// The stretch has no widget and is passed over by the cast.
QList<MyVideosGroupWidget *> MyVideosLibrary::groups() const
{
    QList<MyVideosGroupWidget *> shown;
    for (int index = 0; index < d->contentLayout->count(); ++index) {
        if (auto *group = qobject_cast<MyVideosGroupWidget *>(d->contentLayout->itemAt(index)->widget()))
            shown << group;
    }
    return shown;
}

MyVideosClipWidget *MyVideosLibrary::tileOf(Document *document) const
{
    return d->tiles.value(document);
}

MyVideosClipWidget *MyVideosLibrary::selectedTile() const
{
    // Null when nothing is selected or the selected widget is of another type.
    return qobject_cast<MyVideosClipWidget *>(d->scrollArea->clipWidgetsGroup()->selected().data());
}

void MyVideosLibrary::retranslate()
{
    PageWithToolbar::retranslate();
    toolbar()->setTitle(QStringLiteral("Мои проекты"));
    d->newProjectButton->setText(QStringLiteral("Новый проект"));
    d->importButton->setText(QStringLiteral("Импорт проекта"));
    for (const DayGroup &group : qAsConst(d->days)) {
        group.widget->retranslate();
        for (MyVideosClipWidget *tile : group.tiles)
            tile->retranslate();
    }
}

void MyVideosLibrary::updateStyle()
{
    applyStyle();
    const Cpalette *palette = Cpalette::current();
    // Without a palette the page keeps its font and spacing, while the scroll area, groups and
    // tiles are still told to update.
    if (palette) {
        toolbarButtonsLayout()->setSpacing(palette->metric(ToolbarSpacingMetric));
        setFont(CUiFont::font(palette->metric(FontSizeMetric), QFont::Normal));
        d->contentLayout->setContentsMargins(palette->margins(ContentMargins));
    }
    d->scrollArea->updateStyle();
    // The tiles lie on the page's own background.
    d->scrollArea->setFrameShape(QFrame::NoFrame);
    d->scrollArea->viewport()->setAutoFillBackground(false);
    d->content->setAutoFillBackground(false);
    for (const DayGroup &group : qAsConst(d->days)) {
        group.widget->updateStyle();
        for (MyVideosClipWidget *tile : group.tiles)
            tile->updateStyle();
    }
}

void MyVideosLibrary::addDocuments(const QList<Document *> &documents)
{
    for (Document *document : documents)
        addDocument(document);
}

// Finds the day's group or makes one and puts it in its place. A new entry starts without tiles,
// and a group is erased only when its last tile leaves, so the caller has to add a tile right
// away, as addDocument does.
MyVideosGroupWidget *MyVideosLibrary::Private::groupFor(const QDate &day)
{
    const qint64 key = day.toJulianDay();
    auto found = days.find(key);
    if (found != days.end())
        return found->widget;
    auto *group = new MyVideosGroupWidget(day, clock, content);
    // Newest day first: before the first group of an earlier day, else before the final stretch.
    int position = contentLayout->count() - 1;
    for (int index = 0; index < contentLayout->count(); ++index) {
        auto *other = qobject_cast<MyVideosGroupWidget *>(contentLayout->itemAt(index)->widget());
        // With groups for days 105 and 100 on the page, day 103 passes over 105 and stops at 100,
        // so it is inserted at index 1, between them.
        if (other && other->date().toJulianDay() < key) {
            position = index;
            break;
        }
    }
    contentLayout->insertWidget(position, group);
    group->show();
    days.insert(key, DayGroup{group, {}});
    return group;
}

void MyVideosLibrary::addDocument(Document *document)
{
    // A document that already has a tile is skipped, so it does no harm when both the storage's
    // signal and importProject bring the same one.
    if (!document || d->tiles.contains(document))
        return;
    const QDate day = d->clock.localDay(document->modifiedTime());
    // Must run before days is indexed below: operator[] on a missing day would insert an entry
    // whose widget is null.
    MyVideosGroupWidget *group = d->groupFor(day);
    auto *tile = new MyVideosClipWidget(document, group);
    d->days[day.toJulianDay()].tiles.append(tile);
    group->addTile(tile);
    d->tiles.insert(document, tile);
    d->scrollArea->clipWidgetsGroup()->addWidget(tile);
    d->connectTile(tile);
}

void MyVideosLibrary::Private::connectTile(MyVideosClipWidget *tile)
{
    // The lambdas may run when the tile is already gone; the guarded pointer then gives null,
    // which the page's methods accept.
    QPointer<MyVideosClipWidget> guarded(tile);
    connect(tile, &AbstractClipWidget::closeClicked, page, [this, guarded] { page->deleteProject(guarded); });
    connect(tile, &AbstractClipWidget::doubleClicked, page, [this, guarded] { page->openProject(guarded); });
    connect(tile, &MyVideosClipWidget::contextMenuRequested, page,
            [this, guarded](const QRect &rect) { page->showContextMenu(guarded, rect); });
}

// Takes the tile out of both maps and off the page, and drops the group when it was the last one
// there. The document is used only as a key and not dereferenced.
void MyVideosLibrary::removeDocument(Document *document)
{
    MyVideosClipWidget *tile = d->tiles.take(document);
    if (!tile)
        return;
    // The day is searched for rather than worked out from the modification time, because
    // onModifiedTimeChanged calls this when the document already has its new time and the tile
    // still sits under the old day.
    for (auto it = d->days.begin(); it != d->days.end(); ++it) {
        if (!it->tiles.removeOne(tile))
            continue;
        if (it->tiles.isEmpty()) {
            // The widget is copied out because erase() invalidates the iterator; the break below
            // then leaves the loop before it is advanced.
            MyVideosGroupWidget *group = it->widget;
            d->days.erase(it);
            // Out of the layout at once, although the widget is deleted later: groups() must not
            // list it, and groupFor may make a new group for the same day before then.
            d->contentLayout->removeWidget(group);
            group->hide();
            group->deleteLater();
        }
        break;
    }
    // Out of its group's flow at once (the group may get the project back before the tile is gone),
    // and deleted only once, not again with its group.
    tile->hide();
    tile->setParent(nullptr);
    // Deferred, since the call can come from within the tile's own signal: closeClicked leads to
    // deleteProject, and the storage's answer to that leads here.
    tile->deleteLater();
}

// Puts the current document's tile where its new modification time belongs. On the same day the
// tile is only sorted again within its group; on another day it is replaced by a new tile in that
// day's group.
void MyVideosLibrary::onModifiedTimeChanged()
{
    Document *current = document();
    MyVideosClipWidget *tile = d->tiles.value(current);
    if (!tile)
        return;
    const QDate day = d->clock.localDay(current->modifiedTime());
    auto found = d->days.find(day.toJulianDay());
    // It is not enough that the new day has a group. A project last changed yesterday and edited
    // now finds today's group, made by other projects, but its tile is not in it, so it has to
    // move.
    if (found != d->days.end() && found->tiles.contains(tile)) {
        found->widget->addTile(tile);
        return;
    }
    // Asked before the removal, as the selection belongs to the old tile and the new one starts
    // without it.
    const bool wasSelected = selectedTile() == tile;
    removeDocument(current);
    addDocument(current);
    if (wasSelected)
        selectDocument(current);
}

void MyVideosLibrary::selectDocument(Document *document)
{
    MyVideosClipWidget *tile = d->tiles.value(document);
    if (!tile)
        return;
    tile->setChecked(true);
    // The tile sits in its day group, and the page scrolls up and down: the area's own search of the
    // nested widget does both, where the tile strip's correction only moves sideways.
    d->scrollArea->QScrollArea::ensureWidgetVisible(tile, 0, ClipsScrollArea::VisibleMargin);
}

// Follows the new current document's modification time. While the page is hidden the selection is
// left alone, because showEvent selects the current project anyway.
void MyVideosLibrary::onDocumentChanged(Document *document)
{
    if (document) {
        addConnection(connect(document, &Document::modifiedTimeChanged, this, [this] { onModifiedTimeChanged(); }));
        if (isVisible())
            selectDocument(document);
    }
}

void MyVideosLibrary::showEvent(QShowEvent *event)
{
    // A null current document finds no tile and leaves the selection unchanged.
    selectDocument(currentDocument());
    PageWithToolbar::showEvent(event);
    d->scrollArea->setFocus(Qt::OtherFocusReason);
}

void MyVideosLibrary::newProject()
{
    DocumentsStorage *documents = storage();
    if (!documents || !documents->createDocument())
        return;
    // Emitted only when a document was really made.
    emit finished();
}

void MyVideosLibrary::openProject(MyVideosClipWidget *tile)
{
    Document *document = tile ? tile->document() : nullptr;
    if (!document)
        return;
    IDocumentHost *host = IDocumentHost::instance();
    // The current project is not set again, but finished() is emitted for it all the same.
    if (host && host->currentDocument() != document)
        host->setCurrentDocument(document);
    emit finished();
}

void MyVideosLibrary::deleteProject(MyVideosClipWidget *tile)
{
    QPointer<Document> document = tile ? tile->document() : nullptr;
    // The menu disables its entry during a copy, but the tile's close signal and the Delete key
    // come here directly, so the test is repeated.
    if (!document || isBeingCopied(document))
        return;
    // Only answer 2 goes on to the removal; "Да" is the second button text passed here.
    const int answer = CSystemTools::instance().messageBox(
        QStringLiteral("Вы уверены что хотите удалить проект «%1»?").arg(document->title()), QStringLiteral("Важно!"),
        CSystemTools::QuestionIcon, QStringLiteral("Нет"), QStringLiteral("Да"));
    // The box ran its own loop: the project may have gone meanwhile.
    if (answer != 2 || !document)
        return;
    // The tile is not touched here: it leaves through documentAboutToBeRemoved and removeDocument.
    if (DocumentsStorage *documents = storage())
        documents->removeDocument(document);
}

void MyVideosLibrary::duplicateProject(MyVideosClipWidget *tile)
{
    // A plain pointer is enough, as no dialog runs between the test and the call.
    Document *document = tile ? tile->document() : nullptr;
    DocumentsStorage *documents = storage();
    if (!document || !documents)
        return;
    // The copy is selected when it arrives.
    documents->duplicateDocument(document);
}

void MyVideosLibrary::exportProject(MyVideosClipWidget *tile)
{
    // Guarded because the export dialog comes between here and the export; the document is tested
    // a second time once it returns.
    QPointer<Document> document = tile ? tile->document() : nullptr;
    DocumentsStorage *documents = storage();
    IProjectsShell *shell = IProjectsShell::instance();
    if (!document || !documents || !shell)
        return;
    QString path;
    int mode = DocumentsStorage::ExportWholeLibrary;
    if (!shell->askExportTarget(document->title(), documents->exportSizes(document), this, &path, &mode) || !document)
        return;
    documents->exportDocument(document, path, static_cast<DocumentsStorage::ExportDocumentMode>(mode));
}

QString MyVideosLibrary::importTargetFolder(const QString &chosenFolder, const QString &packagePath, bool *created)
{
    // Set at the start, so every early return leaves a defined value.
    if (created)
        *created = false;
    // A chosen folder that does not exist yet is returned as well, without being made here.
    if (!hasEntries(chosenFolder))
        return QDir(chosenFolder).absolutePath();
    // Only the last suffix is cut: "Film.v2.zip" gives "Film.v2".
    const QString baseName = QFileInfo(packagePath).completeBaseName();
    const QDir parent(chosenFolder);
    QString folder = parent.absoluteFilePath(baseName);
    // Stops at the first name that is free or holds nothing. If "Film" and "Film_1" have content
    // and "Film_2" is an empty folder, "Film_2" is taken and created stays false.
    for (int n = 1; QFileInfo::exists(folder) && hasEntries(folder); ++n)
        folder = parent.absoluteFilePath(baseName + QLatin1Char('_') + QString::number(n));
    if (QFileInfo(folder).isDir())
        return folder;
    if (!parent.mkpath(folder)) {
        CSystemTools::instance().messageBox(
            QStringLiteral("Не удалось создать папку «%1»").arg(QDir::toNativeSeparators(folder)),
            QStringLiteral("Предупреждение!"), CSystemTools::DefaultIcon);
        return QString();
    }
    // importProject deletes the folder after a failed import only when this is set, so a folder
    // that was there before is kept.
    if (created)
        *created = true;
    return folder;
}

void MyVideosLibrary::importProject()
{
    DocumentsStorage *documents = storage();
    IProjectsShell *shell = IProjectsShell::instance();
    if (!documents || !shell)
        return;
    SettingsProvider *settings = settingsProvider();
    // The dialog opens at the last imported path, or on the desktop when there are no settings.
    const QString start = settings ? settings->importProjectFilePath() : CSettingsStorage::defaultDesktopPath();
    const QString path = CSystemTools::instance().getOpenFileName(
        QStringLiteral("Выберите файл проекта для импорта"), QStringLiteral("*.") + shell->projectFileSuffix(), start);
    if (path.isEmpty())
        return;
    // Remembered before the import itself, so a cancelled or failed import still moves the next
    // start path.
    if (settings)
        settings->setImportProjectFilePath(path);
    QString chosen;
    // Starts as the picked file; the shell gets a pointer to it and may put another package in its
    // place.
    QString package = path;
    if (!shell->askImportFolder(path, this, &chosen, &package) || package.isEmpty())
        return;
    bool created = false;
    const QString folder = importTargetFolder(chosen, package, &created);
    if (folder.isEmpty())
        return;
    Document *document = documents->importDocument(package, QDir(folder).absolutePath(), created);
    // The rmdir below removes only an empty directory, so a folder that still holds something
    // stays.
    if (!document) {
        // The storage took back what it copied; a folder made only for this project goes too.
        if (created)
            QDir().rmdir(folder);
        return;
    }
    // The tile must exist before it can be selected. If the storage has already announced the
    // document, this call does nothing.
    addDocument(document);
    selectDocument(document);
}

// The menu's items are styled for the light menus; on this menu's dark panel their texts and icons
// take the colour that reads on it.
void MyVideosLibrary::readOnMenu(CWindowMenu *menu)
{
    const Cpalette *theme = Cpalette::current();
    if (!theme || !menu->border())
        return;
    const QColor ink = theme->textColorOn(menu->border()->background().color());
    for (CButton *item : menu->findChildren<CButton *>()) {
        item->setTextColors(CStateColors(ink));
        item->setIconTinted(true);
        item->setIconColors(CStateColors(ink));
    }
}

// Builds a new menu for each request, and the menu deletes itself once hidden. Its actions hold
// the tile through a guarded pointer, since the tile may disappear while the menu is open.
void MyVideosLibrary::showContextMenu(MyVideosClipWidget *tile, const QRect &triggerRect)
{
    QPointer<MyVideosClipWidget> guarded(tile);
    Document *document = tile ? tile->document() : nullptr;
    if (!document)
        return;
    auto *menu = new CWindowMenu(MenuStyle, Qt::Vertical, this);
    connect(menu, &CWidgetBase::hided, menu, &QObject::deleteLater);
    menu->addAction(
        QStringLiteral(":/svg/edit.svg"), QStringLiteral("Открыть проект"), [this, guarded] { openProject(guarded); },
        MenuItemStyle);
    // Read once for this menu: both the copy and the delete entries stay disabled if a copy was
    // running when it opened.
    const bool copying = isBeingCopied(document);
    menu->addAction(
            QStringLiteral(":/svg/duplicate.svg"), QStringLiteral("Создать копию"),
            [this, guarded] { duplicateProject(guarded); }, MenuItemStyle)
        ->setEnabled(!copying);
    menu->addAction(
        QStringLiteral(":/svg/export-document.svg"), QStringLiteral("Экспортировать проект"),
        [this, guarded] { exportProject(guarded); }, MenuItemStyle);
    const QString exported = document->lastExportedPath();
    if (!exported.isEmpty()) {
        if (QFileInfo(exported).isFile()) {
            // The path is captured by value, so these two entries work without the document.
            menu->addAction(
                QStringLiteral(":/svg/play-16.svg"), QStringLiteral("Воспроизвести"),
                [exported] { CSystemTools::instance().openUrl(exported); }, MenuItemStyle);
            menu->addAction(
                QStringLiteral(":/svg/folder-outline.svg"), QStringLiteral("Открыть папку"),
                [exported] { CSystemTools::instance().showInExplorer(exported); }, FolderItemStyle);
        } else {
            // The exported file is gone, so its path is forgotten and neither entry is offered.
            document->setLastExportedPath(QString());
        }
    }
    menu->addAction(
            QStringLiteral(":/svg/trash.svg"), QStringLiteral("Удалить"), [this, guarded] { deleteProject(guarded); },
            MenuItemStyle)
        ->setEnabled(!copying);
    // After the last addAction, because only the buttons the menu has by then are coloured.
    readOnMenu(menu);
    // Only the corner is mapped to the screen; the size is the same in both coordinate systems.
    if (triggerRect.isEmpty())
        menu->showAtCursor();
    else
        menu->showNextTo(QRect(tile->mapToGlobal(triggerRect.topLeft()), triggerRect.size()), 1, 2, true, QPoint(0, 0));
}

void MyVideosLibrary::keyPressEvent(QKeyEvent *event)
{
    // Cancel is left to the parent widget. Every other key is accepted below, even one that does
    // nothing here.
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    event->accept();
    MyVideosClipWidget *tile = selectedTile();
    if (!tile)
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The Enter key of the numeric keypad arrives with KeypadModifier, so that one modifier is
    // allowed as well.
    const bool plainEnter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                            (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier);
    if (event->matches(QKeySequence::Delete))
        deleteProject(tile);
    else if (plainEnter)
        openProject(tile);
    else if (event->key() == Qt::Key_F2 && modifiers == Qt::NoModifier)
        tile->startRename();
    else if (event->key() == Qt::Key_N && modifiers == Qt::ControlModifier)
        newProject();
}
