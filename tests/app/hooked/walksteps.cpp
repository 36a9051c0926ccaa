#include "tests/app/hooked/walksteps.h"

#include "app/application.h"
#include "app/dialogs/exportdocumentdialog.h"
#include "app/dialogs/importdocumentdialog.h"
#include "app/export/exportdialog.h"
#include "app/ui/mainwindow.h"
#include "app/ui/ui.h"
#include "document/document.h"
#include "foundation/propertykeys.h"
#include "library/medialibrarymodel.h"
#include "library/medialibraryproxymodel.h"
#include "pages/medialibraryview.h"
#include "pages/medialibrarywidget.h"
#include "pages/myvideoslibrary.h"
#include "pages/player.h"
#include "properties/clippropertieswidget.h"
#include "properties/framescalestrategyeditor.h"
#include "properties/privateeffectspage.h"
#include "properties/privatetextpage.h"
#include "properties/propertyeditor.h"
#include "storage/documentsstorage.h"
#include "storage/importjournal.h"
#include "tests/app/hooked/removalhold.h"
#include "tests/app/hooked/writehold.h"
#include "tests/app/mainwindowparts.h"
#include "tests/support/projectoutline.h"
#include "tests/support/userclick.h"
#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "timeline/transitionpopup.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/filenamelineedit.h"
#include "widgets/folderlineedit.h"
#include "widgets/shrinkablebutton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>

namespace {

using apptest::partsOf;

namespace PK = PropertyKeys;

// The shipped presets the walk chooses: the animated title "Adventure" and the black-and-white filter.
const QString AdventureTitle = QStringLiteral("{20011B43-75A9-4C15-9A50-D7061F26D4FD}");
const QString BlackAndWhite = QStringLiteral("{149D3B60-FAD2-426D-9543-0096DF5C5FD5}");
// The transition menu's "None" and "Random", which are no transition of their own.
const QString NoTransition = QStringLiteral("{70bf0ef1-45c0-400d-a8d8-e9a6f69cd34b}");
const QString RandomTransition = QStringLiteral("{12376f4e-d17e-4626-b074-02953fb16341}");
const QSize ExportSize(1024, 576);

void report(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

Document *project()
{
    return Application::instance() ? Application::instance()->currentDocument() : nullptr;
}

QList<DocClipPtr> clipsOf(Enums::ClipType type)
{
    QList<DocClipPtr> found;
    if (!project())
        return found;
    for (const DocClipPtr &clip : project()->clips()) {
        if (clip->type() == type)
            found << clip;
    }
    std::sort(found.begin(), found.end(),
              [](const DocClipPtr &a, const DocClipPtr &b) { return a->clipPos() < b->clipPos(); });
    return found;
}

QString libraryUuidOf(const QString &fileName)
{
    MediaLibraryModel *library = project() ? project()->libraryModel() : nullptr;
    for (int row = 0; library && row < library->rowCount(); ++row) {
        const MediaLibraryItem &item = library->itemAt(row);
        if (item.file.fileName() == fileName)
            return item.uuid;
    }
    return QString();
}

DocClipPtr clipOfFile(const QString &fileName)
{
    const QString uuid = libraryUuidOf(fileName);
    if (uuid.isEmpty() || !project())
        return DocClipPtr();
    for (const DocClipPtr &clip : project()->clips()) {
        if (clip->libUuid() == uuid)
            return clip;
    }
    return DocClipPtr();
}

// The projects the projects page lists, by uuid.
QStringList listedProjects()
{
    QStringList uuids;
    if (DocumentsStorage *storage = Application::instance() ? Application::instance()->documentsStorage() : nullptr) {
        for (Document *document : storage->documents())
            uuids << document->uuid();
    }
    return uuids;
}

Document *listedProject(const QString &uuid)
{
    DocumentsStorage *storage = Application::instance() ? Application::instance()->documentsStorage() : nullptr;
    for (Document *document : storage ? storage->documents() : DocumentsList()) {
        if (document->uuid() == uuid)
            return document;
    }
    return nullptr;
}

ClipsScrollArea *scrollAreaOf(QWidget *tile)
{
    for (QWidget *parent = tile ? tile->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<ClipsScrollArea *>(parent))
            return area;
    }
    return nullptr;
}

// The storyboard scrolls a tile into view smoothly: it is there once the tile lies whole in the view
// and in the window.
bool inView(QWidget *tile)
{
    ClipsScrollArea *area = scrollAreaOf(tile);
    if (!tile || !area)
        return tile != nullptr;
    const QRect rect(tile->mapTo(area->viewport(), QPoint()), tile->size());
    const QRect inWindow(tile->mapTo(tile->window(), QPoint()), tile->size());
    return area->viewport()->rect().contains(rect) && tile->window()->rect().contains(inWindow);
}

// Runs the action once on the first modal window of the kind that comes up (inside its own loop).
template<typename Dialog> void whenModal(QObject *owner, std::function<void(Dialog *)> action)
{
    auto *poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, action] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action(dialog);
    });
    poll->start(10);
}

// A click through the window, as the platform delivers it: the widget under the pointer takes it.
void clickAt(QWidget *widget, const QPoint &at)
{
    QWidget *top = widget->window();
    const QPoint inWindow = widget->mapTo(top, at);
    QTest::mouseMove(top->windowHandle(), inWindow);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
}

} // namespace

QStringList WalkSteps::names()
{
    return {QStringLiteral("start"), QStringLiteral("add"),    QStringLiteral("place"),  QStringLiteral("edits"),
            QStringLiteral("play"),  QStringLiteral("export"), QStringLiteral("package")};
}

QStringList WalkSteps::fileNames()
{
    return {QStringLiteral("flash.mp4"), QStringLiteral("phone.mp4"), QStringLiteral("vfr.mp4"),
            QStringLiteral("photo.png"), QStringLiteral("beep.wav")};
}

WalkSteps::WalkSteps(const QString &mediaFolder, bool everyFile, std::function<void()> fireAutosave, QObject *parent)
    : QObject(parent)
    , m_mediaFolder(mediaFolder)
    , m_files(fileNames())
    , m_fireAutosave(std::move(fireAutosave))
{
    m_addAtOnce = everyFile;
    if (everyFile) {
        // The walk's own files first, then the rest of the folder by name.
        const QStringList all = QDir(mediaFolder).entryList(QDir::Files, QDir::Name);
        for (const QString &name : all) {
            if (!m_files.contains(name))
                m_files << name;
        }
    }
    connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
}

MainWindow *WalkSteps::window() const
{
    return Ui::instance() ? qobject_cast<MainWindow *>(Ui::instance()->mainWindow()) : nullptr;
}

QString WalkSteps::mediaPath(const QString &name) const
{
    return m_mediaFolder + QLatin1Char('/') + name;
}

QString WalkSteps::packagePath() const
{
    return m_mediaFolder + QStringLiteral("/packages/walk.") + Application::projectFileSuffix();
}

int WalkSteps::boxAnswer(const QString &text) const
{
    for (const QPair<QString, int> &expected : m_expectedBoxes) {
        if (text.startsWith(expected.first))
            return expected.second;
    }
    return 0;
}

bool WalkSteps::start(const QString &step)
{
    if (step == QLatin1String("all")) {
        // Every step as the run's own, one after the other.
        for (const QString &name : names()) {
            for (Action &action : actionsOf(name, true))
                m_queue.push_back(std::move(action));
        }
        m_quitWhenDone = true;
        return begin(step);
    }
    const int stepIndex = names().indexOf(step);
    if (stepIndex < 0)
        return false;
    // The steps before it, as far as they changed the project and left something undone.
    for (int earlier = 0; earlier < stepIndex; ++earlier) {
        for (Action &action : actionsOf(names().at(earlier), false))
            m_queue.push_back(std::move(action));
    }
    m_ownFrom = int(m_queue.size());
    for (Action &action : actionsOf(step, true))
        m_queue.push_back(std::move(action));
    return begin(step);
}

bool WalkSteps::begin(const QString &step)
{
    // The window as large as the X server's screen of the walk on X11: the offscreen screen is smaller
    // than the window's layout, whose storyboard would reach past the window's edge.
    if (MainWindow *main = window())
        main->resize(main->size().expandedTo(QSize(1280, 800)));
    const QString holds = m_holds > 0 ? QStringLiteral(" %1").arg(m_holds) : QString();
    report(QStringLiteral("step %1 %2").arg(step).arg(int(m_queue.size()) - m_ownFrom) + holds);
    // What the start-up opened, saved as the autosave would.
    finishAction();
    m_index = -1;
    m_poll.start(10);
    next();
    return true;
}

void WalkSteps::next()
{
    for (++m_index; m_index < int(m_queue.size()); ++m_index) {
        Action &action = m_queue[size_t(m_index)];
        const bool own = m_index >= m_ownFrom;
        if (own)
            report(QStringLiteral("mark %1 %2").arg(action.name).arg(m_index - m_ownFrom + 1));
        if (!action.needed())
            continue;
        m_deadline = QDateTime::currentMSecsSinceEpoch() + action.limitMs;
        // Later, so that an action that opens a modal window runs the rest inside the window's loop.
        m_acted = false;
        QTimer::singleShot(0, this, [this, index = m_index] {
            m_acted = true;
            m_actionTime.start();
            m_queue[size_t(index)].act();
            // An action the click ended at once is not left to the next poll.
            if (index == m_index)
                poll();
        });
        return;
    }
    m_poll.stop();
    report(QStringLiteral("step done"));
    // The whole walk ends as the user ends it: the editor quits.
    if (m_quitWhenDone)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void WalkSteps::poll()
{
    if (m_index < 0 || m_index >= int(m_queue.size()) || !m_acted)
        return;
    const Action &action = m_queue[size_t(m_index)];
    if (action.done()) {
        report(QStringLiteral("done %1 %2").arg(action.name).arg(m_actionTime.nsecsElapsed() / 1e6, 0, 'f', 1));
        finishAction();
        next();
    } else if (QDateTime::currentMSecsSinceEpoch() > m_deadline) {
        m_poll.stop();
        report(QStringLiteral("step failed ") + action.name);
        if (m_quitWhenDone)
            QCoreApplication::exit(1);
    }
}

void WalkSteps::reportProject(Document *document)
{
    report(QStringLiteral("current ") + document->uuid());
    report(QStringLiteral("projects ") + listedProjects().join(QLatin1Char(' ')));
    const QStringList outline = kvtest::projectOutline(*document);
    report(outline.isEmpty() ? QStringLiteral("state") : QStringLiteral("state ") + outline.join(QLatin1Char('|')));
    report(QStringLiteral("library %1").arg(document->libraryModel()->rowCount()));
}

void WalkSteps::finishAction()
{
    Document *document = project();
    if (!document)
        return;
    reportProject(document);
    QElapsedTimer saving;
    saving.start();
    m_fireAutosave();
    report(QStringLiteral("autosave %1").arg(saving.nsecsElapsed() / 1e6, 0, 'f', 1));
    // The period's end writes on the storage's worker: "saved" speaks of the written file.
    Application::instance()->documentsStorage()->waitForBackgroundSave(document);
    if (document->undoStack()->isClean())
        report(QStringLiteral("saved"));
}

std::vector<WalkSteps::Action> WalkSteps::actionsOf(const QString &step, bool own)
{
    std::vector<Action> actions;
    if (step == QLatin1String("add")) {
        if (m_addAtOnce) {
            // Many files in one answer of the dialog, their names typed in quotes.
            const QStringList files = m_files;
            const auto missing = [files] {
                return std::any_of(files.begin(), files.end(),
                                   [](const QString &name) { return libraryUuidOf(name).isEmpty(); });
            };
            actions.push_back(
                {QStringLiteral("add all"), missing,
                 [this, files] {
                     m_rowsBefore = project()->libraryModel()->rowCount();
                     QStringList quoted;
                     for (const QString &name : files)
                         quoted << QLatin1Char('"') + name + QLatin1Char('"');
                     answerFileDialog(mediaPath(files.first()), quoted.join(QLatin1Char(' ')));
                     clickAddFiles();
                 },
                 // Counted, not looked up by name: the wait costs the editor nothing.
                 [this, files] { return project()->libraryModel()->rowCount() >= m_rowsBefore + files.size(); },
                 600000});
        }
        // One file at a time through the library's file dialog, named as a user types it.
        for (const QString &name : m_files) {
            const QString path = mediaPath(name);
            actions.push_back({QStringLiteral("add ") + name, [name] { return libraryUuidOf(name).isEmpty(); },
                               [this, path] {
                                   answerFileDialog(path, QFileInfo(path).fileName());
                                   clickAddFiles();
                               },
                               [name] { return !libraryUuidOf(name).isEmpty(); }});
        }
    } else if (step == QLatin1String("place")) {
        // Each placed with a double click on its tile in the library, in the order of the film.
        for (const QString &name : m_files) {
            actions.push_back({QStringLiteral("place ") + name, [name] { return !clipOfFile(name); },
                               [this, name] { placeFromLibrary(name); }, [name] { return bool(clipOfFile(name)); }});
        }
    } else if (step == QLatin1String("edits")) {
        addEdits(actions, own);
    } else if (step == QLatin1String("play") && own) {
        addPlay(actions);
    } else if (step == QLatin1String("export") && own) {
        addExport(actions);
    } else if (step == QLatin1String("package") && own) {
        addPackage(actions);
    }
    return actions;
}

void WalkSteps::answerFileDialog(const QString &path, const QString &typed)
{
    // Polled, inside the dialog's own loop once it runs; the action's limit ends the wait.
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, path, typed] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *edit = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!edit || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        // The dialog's own handling of the typed names (Qt's file dialog selects each in its list) is
        // told apart from the editor's work after the answer.
        QElapsedTimer answering;
        answering.start();
        dialog->setDirectory(QFileInfo(path).absolutePath());
        edit->setText(typed);
        static_cast<QDialog *>(dialog)->accept();
        report(QStringLiteral("file dialog %1").arg(answering.nsecsElapsed() / 1e6, 0, 'f', 1));
    });
    poll->start(10);
}

void WalkSteps::clickAddFiles()
{
    for (CButton *button : partsOf(window()).library()->findChildren<CButton *>()) {
        if (button->text() == QStringLiteral("Добавить файлы") && button->isVisible()) {
            kvtest::userClick(button);
            return;
        }
    }
}

void WalkSteps::placeFromLibrary(const QString &name)
{
    MediaLibraryWidget *library = partsOf(window()).library();
    MediaLibraryProxyModel *proxy = library->proxyModel();
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex at = proxy->index(row, 0);
        if (QFileInfo(at.data(MediaLibraryModel::FilePathRole).toString()).fileName() == name) {
            MediaLibraryView *view = library->view();
            view->scrollTo(at);
            emit view->doubleClicked(at);
            return;
        }
    }
}

SimpleTimelineClipWidget *WalkSteps::tileOf(const DocClipPtr &clip) const
{
    for (SimpleTimelineClipWidget *tile : window()->findChildren<SimpleTimelineClipWidget *>()) {
        if (clip && tile->clip() && tile->clip()->uuid() == clip->uuid() && tile->isVisible())
            return tile;
    }
    return nullptr;
}

// The storyboard scrolled to the scene's tile, as a user scrolls it before a click on the tile.
void WalkSteps::addScrollTo(std::vector<Action> &actions, const QString &file, const std::function<bool()> &needed)
{
    actions.push_back({QStringLiteral("scroll to ") + file, needed,
                       [this, file] {
                           SimpleTimelineClipWidget *tile = tileOf(clipOfFile(file));
                           if (ClipsScrollArea *area = scrollAreaOf(tile))
                               area->ensureWidgetVisible(tile);
                       },
                       [this, file] {
                           // In view, and the scroll at rest: a press while the storyboard still
                           // scrolls only stops the scroll.
                           SimpleTimelineClipWidget *tile = tileOf(clipOfFile(file));
                           ClipsScrollArea *area = scrollAreaOf(tile);
                           const bool resting =
                               !area || QScroller::scroller(area->viewport())->state() == QScroller::Inactive;
                           return inView(tile) && resting;
                       }});
}

// The scene's tile selected with a click, then a page of the panel opened with its toolbar button:
// two actions, each only while the edit they lead to is still to be made.
void WalkSteps::addOpenPage(std::vector<Action> &actions, const QString &file, UiEnums::Page page,
                            const std::function<bool()> &needed)
{
    addScrollTo(actions, file, needed);
    actions.push_back({QStringLiteral("select ") + file, needed,
                       [this, file] {
                           if (SimpleTimelineClipWidget *tile = tileOf(clipOfFile(file)))
                               clickAt(tile, QPoint(tile->width() / 2, tile->height() / 3));
                       },
                       [this, file] { return clipOfFile(file) && window()->currentClip() == clipOfFile(file); }});
    actions.push_back({QStringLiteral("page %1").arg(int(page)), needed,
                       [this, page] {
                           CButton *button = partsOf(window()).pageButton(page);
                           if (button && button->isEnabled())
                               kvtest::userClick(button);
                       },
                       [this, page, file] {
                           return window()->currentPage() == page && partsOf(window()).clipProperties()->clip() &&
                                  partsOf(window()).clipProperties()->clip() == clipOfFile(file);
                       }});
}

void WalkSteps::addEdits(std::vector<Action> &actions, bool own)
{
    // A transition from the edge's menu, between the flashing video and the phone clip.
    const auto noTransition = [] { return clipsOf(Enums::TransitionClip).isEmpty(); };
    const auto edge = [this]() -> SimpleTimelineTransitionButton * {
        SimpleTimelineClipWidget *tile = tileOf(clipOfFile(QStringLiteral("flash.mp4")));
        return tile ? qobject_cast<SimpleTimelineTransitionButton *>(tile->transitionButton()) : nullptr;
    };
    addScrollTo(actions, QStringLiteral("flash.mp4"), noTransition);
    actions.push_back({QStringLiteral("select flash.mp4"), noTransition,
                       [this] {
                           if (SimpleTimelineClipWidget *tile = tileOf(clipOfFile(QStringLiteral("flash.mp4"))))
                               clickAt(tile, QPoint(tile->width() / 2, tile->height() / 3));
                       },
                       [edge] { return edge() && edge()->isVisible(); }});
    // The edge's button fades in under the pointer and takes clicks once it is whole.
    actions.push_back({QStringLiteral("edge"), noTransition,
                       [this, edge] {
                           if (SimpleTimelineTransitionButton *button = edge())
                               QTest::mouseMove(window()->windowHandle(),
                                                button->mapTo(window(), button->rect().center()));
                       },
                       [edge] { return edge() && !edge()->testAttribute(Qt::WA_TransparentForMouseEvents); }});
    actions.push_back({QStringLiteral("transition menu"), noTransition,
                       // Their click(), as the walk on X11 does: a press the menu takes from the edge
                       // leaves the window's pointer with the edge (the next click would go to it).
                       [edge] {
                           if (SimpleTimelineTransitionButton *button = edge())
                               button->click();
                       },
                       [] { return TransitionPopup::instance()->isVisible(); }});
    actions.push_back(
        {QStringLiteral("transition"), noTransition,
         [] {
             TransitionPopup *menu = TransitionPopup::instance();
             MediaLibraryModel *transitions = Application::instance()->modelByClipType(Enums::TransitionClip);
             for (int row = 0; row < transitions->rowCount(); ++row) {
                 const QString uuid = transitions->itemAt(row).uuid;
                 CButton *item = menu->itemButton(uuid);
                 if (uuid != NoTransition && uuid != RandomTransition && item && item->isVisible()) {
                     item->click();
                     return;
                 }
             }
         },
         // The menu closes on its own after the choice; until then it takes the clicks.
         [] { return clipsOf(Enums::TransitionClip).size() == 1 && !TransitionPopup::instance()->isVisible(); }});

    // A title with the animated preset over the photo: the preset chosen, then the text typed.
    const auto noTitle = [] { return clipsOf(Enums::TextClip).isEmpty(); };
    addOpenPage(actions, QStringLiteral("photo.png"), UiEnums::Prop_Text, noTitle);
    actions.push_back({QStringLiteral("title"), noTitle,
                       [this] {
                           PrivateTextPage *page = partsOf(window()).clipProperties()->textPage();
                           auto *presets =
                               qobject_cast<QAbstractItemView *>(page->editor(PK::TextPreset)->editorWidget());
                           const QModelIndex adventure =
                               qobject_cast<MediaLibraryModel *>(presets->model())->indexByUuid(AdventureTitle);
                           presets->scrollTo(adventure);
                           QTest::mouseClick(presets->viewport(), Qt::LeftButton, Qt::NoModifier,
                                             presets->visualRect(adventure).center());
                           auto *text = qobject_cast<QPlainTextEdit *>(page->editor(PK::Html)->editorWidget());
                           text->setFocus();
                           QTest::keyClicks(text, QStringLiteral("Hello"));
                       },
                       [] { return clipsOf(Enums::TextClip).size() == 1; }});

    // The black-and-white filter on the variable-rate video.
    const auto unfiltered = [] {
        const DocClipPtr vfr = clipOfFile(QStringLiteral("vfr.mp4"));
        return vfr && vfr->property(PK::VideoEffects).toStringList().isEmpty();
    };
    addOpenPage(actions, QStringLiteral("vfr.mp4"), UiEnums::Prop_Filters, unfiltered);
    actions.push_back({QStringLiteral("filter"), unfiltered,
                       [this] {
                           auto *page = partsOf(window()).clipProperties()->findChild<PrivateEffectsPage *>();
                           QAbstractItemView *filters = page->view();
                           for (int row = 0; row < page->proxy()->rowCount(); ++row) {
                               const QModelIndex at = page->proxy()->index(row, 0);
                               if (at.data(MediaLibraryModel::UuidRole).toString() != BlackAndWhite)
                                   continue;
                               filters->scrollTo(at);
                               QTest::mouseClick(filters->viewport(), Qt::LeftButton, Qt::NoModifier,
                                                 filters->visualRect(at).center());
                           }
                       },
                       [unfiltered] { return !unfiltered(); }});

    // The phone clip cropped to fill the frame.
    const auto uncropped = [] {
        const DocClipPtr phone = clipOfFile(QStringLiteral("phone.mp4"));
        return phone && phone->property(PK::FrameScaleStrategy).toInt() != int(Enums::Crop);
    };
    addOpenPage(actions, QStringLiteral("phone.mp4"), UiEnums::Prop_Crop, uncropped);
    actions.push_back({QStringLiteral("crop"), uncropped,
                       [this] {
                           const QList<PropertyEditor *> editors =
                               partsOf(window()).clipProperties()->editors(PK::FrameScaleStrategy);
                           auto *strategy =
                               editors.isEmpty()
                                   ? nullptr
                                   : qobject_cast<FrameScaleStrategyEditor *>(editors.first()->editorWidget());
                           if (strategy)
                               kvtest::userClick(strategy->cropButton());
                       },
                       [uncropped] { return !uncropped(); }});

    // The variable-rate video twice as fast.
    const auto speedOf = [] {
        const DocClipPtr vfr = clipOfFile(QStringLiteral("vfr.mp4"));
        const QVariant speed = vfr ? vfr->property(PK::Speed) : QVariant();
        return speed.isValid() ? speed.toDouble() : 1.0;
    };
    const auto slow = [speedOf] { return speedOf() != 2.0; };
    addOpenPage(actions, QStringLiteral("vfr.mp4"), UiEnums::Prop_General, slow);
    actions.push_back({QStringLiteral("speed"), slow,
                       [this] { partsOf(window()).clipProperties()->editors(PK::Speed).value(0)->setValue(2.0); },
                       [speedOf] { return speedOf() == 2.0; }});
    if (!own)
        return;
    // Undo takes the speed back, redo brings it again (the undo stack lives only in this run).
    actions.push_back({QStringLiteral("undo"), [this] { return partsOf(window()).undoButton()->isEnabled(); },
                       [this] { kvtest::userClick(partsOf(window()).undoButton()); },
                       [this, slow] { return slow() && partsOf(window()).redoButton()->isEnabled(); }});
    actions.push_back({QStringLiteral("redo"), [this] { return partsOf(window()).redoButton()->isEnabled(); },
                       [this] { kvtest::userClick(partsOf(window()).redoButton()); },
                       [speedOf] { return speedOf() == 2.0; }});
}

void WalkSteps::addPlay(std::vector<Action> &actions)
{
    const auto always = [] { return true; };
    actions.push_back({QStringLiteral("leave panel"), always,
                       [this] {
                           window()->activateWindow();
                           QTest::keyClick(window(), Qt::Key_Escape);
                       },
                       [this] { return (int(window()->currentPage()) & UiEnums::Prop_Mask) == 0; }});
    actions.push_back({QStringLiteral("rewind"), always, [this] { window()->player()->setCurrentPosition(Time(0)); },
                       [this] { return window()->player()->currentPosition() == Time(0); }});
    // From the click to the clock running (the first frame shown), then on to a second.
    actions.push_back({QStringLiteral("play"), always, [this] { kvtest::userClick(window()->player()->playButton()); },
                       [this] { return window()->player()->currentPosition() > Time(0); }});
    actions.push_back({QStringLiteral("played"), always, [] {},
                       [this] { return window()->player()->currentPosition() >= Time::fromMsecs(1000); }});
    actions.push_back({QStringLiteral("pause"), always, [this] { kvtest::userClick(window()->player()->playButton()); },
                       [this] { return window()->player()->state() == Player::Paused; }});
}

void WalkSteps::addExport(std::vector<Action> &actions)
{
    const auto always = [] { return true; };
    const auto dialog = [] { return dynamic_cast<ExportDialog *>(QApplication::activeModalWidget()); };
    actions.push_back({QStringLiteral("export dialog"), always,
                       [this] { kvtest::userClick(partsOf(window()).exportButton()); },
                       [dialog] { return dialog() && dialog()->isVisible(); }});
    actions.push_back({QStringLiteral("export options"), always,
                       [this, dialog] {
                           ExportDialog *shown = dialog();
                           const QString folder = m_mediaFolder + QStringLiteral("/exported");
                           QDir().mkpath(folder);
                           shown->fileNameEdit()->setText(QStringLiteral("walk"));
                           shown->folderEdit()->setPath(folder);
                           shown->resolutionCombo()->setCurrentData(ExportSize);
                           // "Только первую минуту": a short film whole, a long one its first minute.
                           shown->durationCombo()->setCurrentData(1);
                           kvtest::userClick(shown->dialogButton(ExportDialog::ActionButton));
                       },
                       [dialog] { return dialog() && dialog()->currentPage() != ExportDialog::OptionsPage; }});
    actions.push_back({QStringLiteral("encode"), always, [] {},
                       [dialog] { return dialog() && dialog()->currentPage() == ExportDialog::ResultPage; }, 180000});
    actions.push_back({QStringLiteral("close export"), always, [dialog] { dialog()->close(); },
                       [] { return QApplication::activeModalWidget() == nullptr; }});
}

// From the projects page, as its tile menu's entries call the page: the film sent out as a package with
// its whole library, deleted ("Да" to the question), the package imported into a folder of its own
// and the project it made opened.
void WalkSteps::addPackage(std::vector<Action> &actions)
{
    const auto always = [] { return true; };
    if (m_holdAtRemoval)
        ++m_holds;
    if (m_holdAtImport)
        ++m_holds;
    MyVideosLibrary *projects = partsOf(window()).myVideos();
    actions.push_back({QStringLiteral("projects page"), always,
                       [this] {
                           m_filmUuid = project()->uuid();
                           kvtest::userClick(partsOf(window()).myVideosButton());
                       },
                       [this, projects] {
                           return window()->currentPage() == UiEnums::MyVideos &&
                                  projects->tileOf(listedProject(m_filmUuid)) != nullptr;
                       }});
    actions.push_back({QStringLiteral("export package"), always,
                       [this, projects] {
                           QFile::remove(packagePath());
                           m_expectedBoxes = {{QStringLiteral("Ваш проект был успешно экспортирован"), 1}};
                           const QString folder = QFileInfo(packagePath()).absolutePath();
                           QDir().mkpath(folder);
                           whenModal<ExportDocumentDialog>(this, [folder](ExportDocumentDialog *dialog) {
                               dialog->fileNameEdit()->setText(QStringLiteral("walk"));
                               dialog->folderEdit()->setPath(folder);
                               kvtest::userClick(dialog->dialogButton(ExportDocumentDialog::ExportButton));
                           });
                           projects->exportProject(projects->tileOf(listedProject(m_filmUuid)));
                           m_exported = true;
                       },
                       [this] { return m_exported && QFileInfo::exists(packagePath()); }, 120000});
    actions.push_back({QStringLiteral("delete project"), always,
                       [this, projects] {
                           m_expectedBoxes = {{QStringLiteral("Вы уверены что хотите удалить проект"), 2}};
                           if (m_holdAtRemoval)
                               holdAtFirstRemoval();
                           // The switch away from the film runs an event loop of its own, in which
                           // the film is no longer listed but its folder not yet deleted.
                           projects->deleteProject(projects->tileOf(listedProject(m_filmUuid)));
                           m_deleted = true;
                       },
                       [this] { return m_deleted && !listedProject(m_filmUuid); }});
    actions.push_back({QStringLiteral("import package"), always,
                       [this, projects] {
                           m_expectedBoxes.clear();
                           m_listedBeforeImport = listedProjects();
                           if (m_holdAtImport)
                               holdAtFirstImportedFile();
                           const QString folder = m_mediaFolder + QStringLiteral("/imported");
                           QDir().mkpath(folder);
                           answerFileDialog(packagePath(), QFileInfo(packagePath()).fileName());
                           whenModal<ImportDocumentDialog>(this, [folder](ImportDocumentDialog *dialog) {
                               dialog->importFolderEdit()->setPath(folder);
                               kvtest::userClick(dialog->dialogButton(ImportDocumentDialog::ImportButton));
                           });
                           kvtest::userClick(projects->importButton());
                       },
                       [this] { return !importedUuid().isEmpty() && !QApplication::activeModalWidget(); }, 120000});
    actions.push_back({QStringLiteral("open imported"), always,
                       [this, projects] { projects->openProject(projects->tileOf(listedProject(importedUuid()))); },
                       [this] { return project() && project()->uuid() == importedUuid(); }});
}

// The project the editor holds at the first removal in the film's folder is the one it switched to
// before the folder went: reported as after an action, saved when the storage's own save wrote it.
void WalkSteps::holdAtFirstRemoval()
{
    RemovalHold::arm(DocumentsStorage::storageRoot(), m_filmUuid,
                     [this](const QString &removed, const QStringList &held) {
                         report(QStringLiteral("holding ") + held.join(QLatin1Char('|')));
                         if (Document *document = project()) {
                             reportProject(document);
                             if (document->undoStack()->isClean())
                                 report(QStringLiteral("saved"));
                         }
                         report(QStringLiteral("removed ") + removed);
                     });
}

// The import writes the project's file after the media, which lie under its hidden names in the
// chosen folder until the project is listed: the editor holds once the project's file has a name (the
// import's journal, written before the media, passed by), reporting as at the removal's hold the
// project it had open meanwhile.
void WalkSteps::holdAtFirstImportedFile()
{
    WriteHold::arm(DocumentsStorage::storageRoot(),
                   [this](const QString &folder, const QString &file) {
                       if (Document *document = project()) {
                           reportProject(document);
                           if (document->undoStack()->isClean())
                               report(QStringLiteral("saved"));
                       }
                       report(QStringLiteral("written ") + folder + QLatin1Char('/') + file);
                   },
                   {ImportJournal::fileName()});
}

QString WalkSteps::importedUuid() const
{
    for (const QString &uuid : listedProjects()) {
        if (!m_listedBeforeImport.contains(uuid))
            return uuid;
    }
    return QString();
}
