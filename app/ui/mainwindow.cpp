/*
 * Builds the editor's main window, with a stack of pages beside the player and the timeline below
 * both, and joins these parts by signals. The constructor makes them in stages that turn the event
 * loop, so document notices are ignored until everything stands, and the current document is bound
 * at the end. After that, requests to show a clip's page come from the player and the timeline,
 * property edits flow from the pages, popup buttons and player to the timeline, and page changes
 * are passed on to the timeline and the player. Closing saves the project first and may be
 * refused.
 */
#include "app/ui/mainwindow.h"

#include "app/application.h"

#include "app/ui/mainwindowprivate.h"
#include "app/ui/ui.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/settingsprovider.h"
#include "pages/medialibrarywidget.h"
#include "pages/myvideoslibrary.h"
#include "pages/player.h"
#include "properties/audiosilencepopupbutton.h"
#include "properties/clippropertieswidget.h"
#include "properties/durationpopupbutton.h"
#include "properties/motionpopupbutton.h"
#include "timeline/simpletimelineeditor.h"
#include "timeline/simpletimelinewidget.h"
#include "uilib/capplicaiton.h"
#include "uilib/events/ceventgeom.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cdelimiter.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cstack.h"
#include "widgets/abstracttimelinewidget.h"
#include "widgets/aspectratiobutton.h"
#include "widgets/fontscombo.h"
#include "widgets/globalfamiliesmenu.h"
#include "widgets/pagewithtoolbar.h"
#include "widgets/popupoverlay.h"
#include "widgets/shrinkablebutton.h"
#include "widgets/stackpagesizing.h"
#include "widgets/titlebar.h"
#include "widgets/toolbartextfitter.h"
#include "widgets/undohandler.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QtMath>

namespace {

// Lets the splash screen paint between the stages of construction; no user input reaches the
// half-built window.
void finishStage()
{
    // Paint events, timers and queued calls do run here, so the window's own callbacks can be
    // entered before the constructor has ended. Input is held back, not lost: it is delivered when
    // the loop next runs without this flag.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CButton *sceneButton(int styleType, const char *icon, QWidget *parent)
{
    return new CButton(styleType, QString::fromLatin1(icon), parent);
}

} // namespace

// The order of the stages matters. buildGrid makes the layout that the player and timeline stages
// cast to QGridLayout; buildPages lays its overlay on the timeline page; the toolbars need their
// pages; connectParts needs every widget and makes the undo handler, which retranslateUi then uses
// along with the text fitter from buildSceneToolbar.
MainWindow::MainWindow(QWidget *parent)
    : CWindow(Movable | Resizable | MinimizeButton | MaximizeButton | TitleBar, parent, Default, false,
              QStringLiteral("MainWindow"))
    , IDocClipDependent(this, DurationSignals | AspectRatioSignals | TrackSignals | TrackPropertySignals)
    , d(std::make_unique<Private>(this))
{
    setAcceptDrops(true);
    // An accepted close also deletes the window, so it has to be made with new, and a pointer to
    // it must not be used once the close has been dealt with.
    setAttribute(Qt::WA_DeleteOnClose);
    GlobalFamiliesMenu::create(this, 5, 19, 1066);
    d->titlebar = new Titlebar(this);
    finishStage();
    buildGrid();
    finishStage();
    buildPlayerPage();
    finishStage();
    buildTimeline();
    finishStage();
    buildPages();
    buildPlayerToolbar();
    finishStage();
    buildSceneToolbar();
    finishStage();
    connectParts();
    finishStage();
    // Follows connectParts, so that the receivers of currentPageChanged are in place before the
    // first page is chosen.
    setPage(UiEnums::MediaLibrary);
    finishStage();
    updateClipButtons();
    finishStage();
    retranslateUi();
    // The row's height as the pages ask for it, but not as its minimum: on a low screen the pages
    // shrink (the player's picture first, the property pages scroll) rather than push the window past
    // the screen's bottom.
    d->stackSpacer->changeSize(0, d->stack->sizeHint().height(), QSizePolicy::Fixed, QSizePolicy::Expanding);
    finishStage();
    nameParts();
    restoreSavedGeometry();
    d->built = true;
    // The stages turned the event loop, so the first bind may have come while the pages were not all
    // there and was let pass: bind now, to the document that is current.
    if (IDocumentHost *host = IDocumentHost::instance()) {
        // A document bound during the stages is let go first, so that binding it again is a change
        // from none to that document and not from it to itself.
        if (document())
            rebind(nullptr);
        rebind(host->currentDocument());
    }
}

void MainWindow::nameParts()
{
    const std::pair<QObject *, const char *> parts[] = {
        {d->titlebar, "titlebar"},
        {d->stack, "stack"},
        {d->library, "library"},
        {d->myVideos, "myVideos"},
        {d->clipProperties, "clipProperties"},
        {d->playerPage, "playerPage"},
        {d->timelinePage, "timelinePage"},
        // A registered timeline is its own page: it is found as the timeline.
        {d->timeline, "timeline"},
        {d->undoHandler, "undoHandler"},
        {d->aspectRatioButton, "aspectRatioButton"},
        {d->myVideosButton, "myVideosButton"},
        {d->exportButton, "exportButton"},
        {d->generalButton, "generalButton"},
        {d->audioButton, "audioButton"},
        {d->trimButton, "trimButton"},
        {d->cropButton, "cropButton"},
        {d->textButton, "textButton"},
        {d->filtersButton, "filtersButton"},
        {d->durationButton, "durationButton"},
        {d->motionButton, "motionButton"},
        {d->audioSilenceButton, "audioSilenceButton"},
        {d->splitButton, "splitButton"},
        {d->undoButton, "undoButton"},
        {d->redoButton, "redoButton"},
        {d->clearButton, "clearButton"},
        {d->hintLabel, "hintLabel"},
    };
    for (const auto &[part, name] : parts) {
        // The timeline is null when none is registered. When there is one, it is the same object
        // as timelinePage, and its row has to stay the later one, because the last name set is the
        // one that holds.
        if (part)
            part->setObjectName(QLatin1String(name));
    }
}

// The window's bases and child widgets are destroyed after this body and can still call back into
// it. From the reset on d is null, which is why currentPage, player and the document callbacks
// test it before use.
MainWindow::~MainWindow()
{
    // Everything connected in the window's name goes with its private part, before the pages.
    d.reset();
}

void MainWindow::buildGrid()
{
    // The cells in use are row 1 with the stack in column 0, the spacer in column 1 and the player
    // in column 2, and row 3 with the timeline across all three columns. A part added later must
    // keep clear of these.
    auto *grid = new QGridLayout(contentWidget());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    d->stack = new CStack(contentWidget());
    new StackPageSizing(d->stack);
    grid->addWidget(d->stack, 1, 0);
    // Empty for now: the height comes from the stack's size hint, which means something only once
    // the pages and their texts exist, so the constructor sets it near its end.
    d->stackSpacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    grid->addItem(d->stackSpacer, 1, 1);
    // The stack and the player share the width; with the stack hidden the player takes it all.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    // Row 1 alone has a stretch, so spare height goes to the pages and the player and not to the
    // timeline.
    grid->setRowStretch(1, 1);
}

void MainWindow::buildPlayerPage()
{
    d->playerPage = new PageWithToolbar(1031, PageToolbar::WithTitle, contentWidget());
    static_cast<QGridLayout *>(contentWidget()->layout())->addWidget(d->playerPage, 1, 2);
}

void MainWindow::buildTimeline()
{
    // With no timeline registered, create gives null and a plain page takes its place, so that the
    // grid and the scene toolbar have a page to work with. d->timeline then stays null, and each
    // use of it has to allow for that.
    d->timeline = AbstractTimelineWidget::create(1032, false, this);
    d->timelinePage = d->timeline ? d->timeline : new PageWithToolbar(1032, 0, contentWidget());
    static_cast<QGridLayout *>(contentWidget()->layout())->addWidget(d->timelinePage, 3, 0, 1, 3);
}

void MainWindow::buildPages()
{
    d->overlay = new PopupOverlay(1064, d->timelinePage);
    finishStage();
    d->library = new MediaLibraryWidget(nullptr, d->stack);
    d->stack->addWidget(d->library);
    // A page belongs in both places: in the stack to be shown, and in d->pages, through which
    // connectParts listens for its finished signal and retranslateUi renews its texts.
    d->pages << d->library;
    finishStage();
    d->myVideos = new MyVideosLibrary(d->stack);
    d->stack->addWidget(d->myVideos);
    d->pages << d->myVideos;
    finishStage();
    d->clipProperties = new ClipPropertiesWidget(d->stack);
    d->stack->addWidget(d->clipProperties);
    d->pages << d->clipProperties;
    finishStage();
}

void MainWindow::buildPlayerToolbar()
{
    PageToolbar *toolbar = d->playerPage->toolbar();
    toolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QBoxLayout *buttons = d->playerPage->toolbarButtonsLayout();
    buttons->addStretch();
    d->aspectRatioButton = new AspectRatioButton(1009, 19, QSizePolicy::Preferred, 1);
    buttons->addWidget(d->aspectRatioButton);
    buttons->addWidget(new CDelimiter(1070, Qt::Orientation(1), toolbar));
    d->myVideosButton = new ShrinkableButton(1009, QStringLiteral(":/svg/myvideos.svg"), toolbar);
    buttons->addWidget(d->myVideosButton);
    d->exportButton = new CButton(1016, QStringLiteral(":/svg/export-video.svg"), toolbar);
    buttons->addWidget(d->exportButton);
    d->player = new Player(d->playerPage);
    d->playerPage->contentLayout()->addWidget(d->player);
}

void MainWindow::buildSceneToolbar()
{
    QWidget *bar = d->timelinePage->toolbar();
    QBoxLayout *buttons = d->timelinePage->toolbarButtonsLayout();
    d->generalButton = sceneButton(1017, ":/svg/settings-20.svg", bar);
    d->audioButton = sceneButton(1017, ":/svg/settings-audio-kv-20.svg", bar);
    d->trimButton = sceneButton(1017, ":/svg/trim-20.svg", bar);
    d->durationButton = new DurationPopupButton(1017, ":/svg/duration.svg", bar);
    d->motionButton = new MotionPopupButton(1017, ":/svg/motion-toolbar-20.svg", bar);
    d->audioSilenceButton = new AudioSilencePopupButton(1017, QStringLiteral(":/svg/offset.svg"), bar);
    d->cropButton = sceneButton(1017, ":/svg/crop.svg", bar);
    d->textButton = sceneButton(1017, ":/svg/text-20.svg", bar);
    d->filtersButton = sceneButton(1017, ":/svg/filters-20.svg", bar);
    for (QWidget *button : {static_cast<QWidget *>(d->generalButton), static_cast<QWidget *>(d->audioButton),
                            static_cast<QWidget *>(d->trimButton), static_cast<QWidget *>(d->durationButton),
                            static_cast<QWidget *>(d->motionButton), static_cast<QWidget *>(d->audioSilenceButton),
                            static_cast<QWidget *>(d->cropButton), static_cast<QWidget *>(d->textButton),
                            static_cast<QWidget *>(d->filtersButton)})
        buttons->addWidget(button);
    d->splitSeparator = new CDelimiter(1070, Qt::Orientation(1), bar);
    buttons->addWidget(d->splitSeparator);
    d->splitButton = sceneButton(1009, ":/svg/split.svg", bar);
    buttons->addWidget(d->splitButton);
    d->hintLabel = new CWidgetText(1019, bar);
    d->hintLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    d->hintLabel->setWordWrap(true);
    // The stretch of 1 gives the hint the free width, which keeps undo, redo and clear at the far
    // end.
    buttons->addWidget(d->hintLabel, 1);
    d->undoButton = sceneButton(1009, ":/svg/undo.svg", bar);
    buttons->addWidget(d->undoButton);
    d->redoButton = sceneButton(1009, ":/svg/redo.svg", bar);
    buttons->addWidget(d->redoButton);
    buttons->addWidget(new CDelimiter(1070, Qt::Orientation(1), bar));
    d->clearButton = sceneButton(1009, ":/svg/cross-12.svg", bar);
    buttons->addWidget(d->clearButton);
    // On a narrow window the clearing button gives up its text first, then the scene's editors from the
    // right, the ones used less first; splitting, used most, last.
    d->sceneTextFitter = new ToolbarTextFitter(bar);
    for (CButton *button :
         {d->clearButton, static_cast<CButton *>(d->filtersButton), static_cast<CButton *>(d->textButton),
          static_cast<CButton *>(d->cropButton), static_cast<CButton *>(d->audioSilenceButton),
          static_cast<CButton *>(d->motionButton), static_cast<CButton *>(d->durationButton),
          static_cast<CButton *>(d->trimButton), static_cast<CButton *>(d->audioButton),
          static_cast<CButton *>(d->generalButton), d->splitButton})
        d->sceneTextFitter->addButton(button);
    connect(d->splitButton, &CWidgetBase::visibilityChanged, d.get(),
            [this](bool visible) { d->splitSeparator->setVisible(visible); });
    // The signal tells only of later changes, so the first state is set by hand. isVisibleTo is
    // asked because the window is not shown yet: isVisible would be false for a button that is
    // going to appear.
    d->splitSeparator->setVisible(d->splitButton->isVisibleTo(bar));
}

void MainWindow::connectParts()
{
    // The private part is the context of the connections whose lambdas use d. They end when it is
    // destroyed, so none of those lambdas can run on a window that has already lost it.
    Private *p = d.get();
    connect(d->titlebar->backButton(), &CButton::clicked, p, [this] { backToLibrary(); });
    connect(d->library, &MediaLibraryWidget::addColorClicked, p, [this] { setPage(UiEnums::AddColor); });
    if (d->timeline) {
        AbstractTimelineWidget *timeline = d->timeline;
        connect(d->library, &MediaLibraryWidget::placeOnTimelineClicked, timeline,
                [timeline](const QObject *mimeData, int index) {
                    timeline->placeOnTimeline(qobject_cast<const QMimeData *>(mimeData), index);
                });
        connect(d->library, &MediaLibraryWidget::isEmptyChanged, timeline, &AbstractTimelineWidget::setLibraryEmpty);
        connect(d->clipProperties, &ClipPropertiesWidget::changeClipPropertyRequest, timeline,
                &AbstractTimelineWidget::changeClipProperty);
    }
    for (PageWithToolbar *page : qAsConst(d->pages))
        connect(page, &PageWithToolbar::finished, p, [this] { backToLibrary(); });
    connect(&d->gridTimer, &QTimer::timeout, d->player, &Player::hideGrid);
    d->gridTimer.setSingleShot(true);
    // Each edit shows the grid and starts the 2000 ms anew, so it stays up through a run of edits:
    // with changes at 0 and 1500 ms it goes at 3500 ms, not at 2000.
    connect(d->clipProperties, &ClipPropertiesWidget::changeClipPropertyRequest, p, [this] {
        d->player->showGrid();
        d->gridTimer.start(2000);
    });
    connect(d->playerPage->toolbar(), &CWidgetBase::resized, p, [this] { fitMyVideosButton(); });
    // Keeps the chosen ratio in the settings whether or not a document is open. The document gets
    // the same click through a connection of its own, made in onDocumentChanged.
    connect(d->aspectRatioButton, &AspectRatioButton::aspectRatioClicked, p, [](double ratio) {
        if (SettingsProvider *settings = settingsProvider())
            settings->setAspectRatioV2(ratio);
    });
    connect(d->myVideosButton, &CButton::clicked, p, [this] { setPage(UiEnums::MyVideos); });
    connect(d->exportButton, &CButton::clicked, p, [] {
        if (Ui *ui = Ui::instance())
            ui->exportCurrentDocument();
    });
    connectPlayer();
    connectSceneToolbar();
    d->undoHandler = new UndoHandler(this, this);
    d->undoHandler->bindWidgets(d->undoButton, d->redoButton, d->hintLabel, d->overlay, this);
    // The storyboard places library items inside one macro while the event loop turns (the worker
    // fills the stack meanwhile): the handler leaves the stack alone until the macro has ended.
    if (auto *storyboard = dynamic_cast<SimpleTimelineWidget *>(d->timeline)) {
        // The handler may ask after the storyboard has been destroyed; the guarded pointer is null
        // by then and the answer is that no macro is open.
        const QPointer<SimpleTimelineWidget> page(storyboard);
        d->undoHandler->setEditInProgress([page] { return page && page->editor()->isInMacro(); });
        // A low window (a laptop's screen) shares its height between the pages and the storyboard.
        auto *content = new CEventGeom(contentWidget(), CEventGeom::InParent);
        connect(content, &CEventGeom::geometryChanged, storyboard,
                [storyboard](const QRect &geometry) { storyboard->fitToRoom(geometry.height()); });
        // The signal reports only later changes of height, so the present one is applied here.
        storyboard->fitToRoom(contentWidget()->height());
    }
    connect(d->player, &Player::fullscreenToggled, d->undoHandler, &UndoHandler::setFullscreen);
}

void MainWindow::connectPlayer()
{
    Private *p = d.get();
    connect(d->player, &Player::sliderPosChanged, d->clipProperties, &ClipPropertiesWidget::onPlayerPositionChanged);
    connect(d->player, &Player::finishTrimClicked, p, [this] { backToLibrary(); });
    connect(d->player, &Player::showPropertyPageRequest, p,
            [this](DocClipPtr clip, UiEnums::Page page) { applyUiSnapshot(clip, page); });
    connect(d->player, &Player::sliderPosChanged, p, [this](Time position) { updateSplitButton(position); });
    if (d->timeline) {
        connect(d->player, &Player::changeClipPropertyRequest, d->timeline,
                &AbstractTimelineWidget::changeClipProperty);
        connect(d->timeline, &AbstractTimelineWidget::selectionChanged, p,
                [this](DocClipPtr clip) { setCurrentClip(clip); });
        connect(d->timeline, &AbstractTimelineWidget::showPropertyPageRequest, p,
                [this](DocClipPtr clip, UiEnums::Page page) { applyUiSnapshot(clip, page); });
    }
    connect(this, &MainWindow::currentPageChanged, p, [this](UiEnums::Page page) {
        if (d->timeline)
            d->timeline->onCurrentPageChanged(page);
        d->player->onPageChanged(page);
    });
}

void MainWindow::connectSceneToolbar()
{
    Private *p = d.get();
    const QList<QPair<CButton *, UiEnums::Page>> toggles = {
        {d->generalButton, UiEnums::Prop_General}, {d->audioButton, UiEnums::Prop_Audio},
        {d->trimButton, UiEnums::Prop_Trim},       {d->cropButton, UiEnums::Prop_Crop},
        {d->textButton, UiEnums::Prop_Text},       {d->filtersButton, UiEnums::Prop_Filters}};
    for (const auto &toggle : toggles) {
        const UiEnums::Page page = toggle.second;
        // A toggle of the button whose page already shows only pauses the player. The test keeps
        // setPage from being entered again for that page.
        connect(toggle.first, &CButton::toggled, p, [this, page] {
            d->player->pause();
            if (d->page != page)
                setPage(page);
        });
    }
    connect(d->splitButton, &CButton::clicked, p, [this] { splitCurrentClip(); });
    // These buttons lead to no page of the stack, so toggling one, on or off, takes the window
    // back to the library.
    for (CButton *popupButton : {static_cast<CButton *>(d->motionButton), static_cast<CButton *>(d->durationButton),
                                 static_cast<CButton *>(d->audioSilenceButton)})
        connect(popupButton, &CButton::toggled, p, [this] { backToLibrary(); });
    // Edits from the popups end in the same timeline slot as those from the property pages and the
    // player. With no timeline there is nothing to change, and the signals stay unconnected.
    if (d->timeline) {
        AbstractTimelineWidget *timeline = d->timeline;
        connect(d->motionButton, &MotionPopupButton::changeClipPropertyRequest, timeline,
                &AbstractTimelineWidget::changeClipProperty);
        connect(d->durationButton, &DurationPopupButton::changeClipPropertyRequest, timeline,
                &AbstractTimelineWidget::changeClipProperty);
        connect(d->audioSilenceButton, &AudioSilencePopupButton::changeClipPropertyRequest, timeline,
                &AbstractTimelineWidget::changeClipProperty);
    }
}

UiEnums::Page MainWindow::currentPage() const
{
    return d ? d->page : UiEnums::None;
}

// Selects the clip before switching the page, so that the switch finds the new clip already chosen
// in the timeline. A page that already shows is not set again, though playback is paused in either
// case.
void MainWindow::applyUiSnapshot(const DocClipPtr &clip, UiEnums::Page page)
{
    if (d->timeline)
        d->timeline->selectClip(clip);
    d->player->pause();
    if (page != d->page)
        setPage(page);
}

QMetaObject::Connection MainWindow::connectCurrentPageChanged(QObject *receiver,
                                                              std::function<void(UiEnums::Page)> slot)
{
    // The receiver is the connection's context: the connection ends when the receiver is
    // destroyed, and the returned handle lets the caller end it sooner.
    return connect(this, &MainWindow::currentPageChanged, receiver, std::move(slot));
}

Player *MainWindow::player() const
{
    return d ? d->player : nullptr;
}

QStringList MainWindow::pendingFiles() const
{
    return d->pendingFiles;
}

void MainWindow::onDocumentChanged(Document *document)
{
    // d is null while the window is being destroyed, and built is false while it is being made; in
    // both cases the widgets used below may not exist.
    if (!d || !d->built)
        return;
    if (!document) {
        d->library->setLibraryModel(nullptr);
        updateClearButton();
        return;
    }
    d->library->setLibraryModel(document->libraryModel());
    // This runs for each new document, while the buttons outlive them all. Both connections are
    // handed to addConnection and not simply left standing: one kept from an earlier document
    // would make a single click act twice.
    addConnection(
        connect(d->aspectRatioButton, &AspectRatioButton::aspectRatioClicked, document, &Document::setAspectRatio));
    addConnection(connect(d->clearButton, &CButton::clicked, d.get(), [this] { clearTimeline(); }));
    updateClearButton();
}

void MainWindow::onGraphicalDurationChanged(Time duration)
{
    if (d && d->built)
        d->exportButton->setEnabled(duration != Time(0));
}

void MainWindow::onTotalDurationChanged(Time)
{
    if (d && d->built)
        updateClearButton();
}

void MainWindow::onAspectRatioChanged(double aspectRatio)
{
    if (d && d->built)
        d->aspectRatioButton->setCurrentRatio(aspectRatio);
}

void MainWindow::retranslateUi()
{
    CWindow::retranslateUi();
    // The name the window system and the launcher show for the window.
    setWindowTitle(QCoreApplication::applicationName());
    d->undoHandler->retranslate();
    d->titlebar->retranslate();
    for (PageWithToolbar *page : qAsConst(d->pages))
        page->retranslate();
    updatePlayerTitle();
    d->playerPage->retranslate();
    d->player->retranslate();
    d->aspectRatioButton->retranslate();
    d->myVideosButton->setFullText(QStringLiteral("Мои проекты"));
    d->myVideosButton->updateText();
    d->exportButton->setText(QStringLiteral("Экспортировать проект"));
    // A new text changes the width the button needs without any resize of the toolbar, so the
    // fitting done on a resize has to be asked for here too.
    fitMyVideosButton();
    // The full texts go to the fitter and not to the buttons, since it is the fitter that takes
    // texts away on a narrow toolbar and needs them to put back.
    d->sceneTextFitter->setText(d->generalButton, QStringLiteral("Свойства сцены"));
    d->sceneTextFitter->setText(d->audioButton, QStringLiteral("Звук"));
    d->sceneTextFitter->setText(d->trimButton, QStringLiteral("Обрезать"));
    d->sceneTextFitter->setText(d->durationButton, QStringLiteral("Длительность"));
    d->sceneTextFitter->setText(d->motionButton, QStringLiteral("Анимация"));
    d->sceneTextFitter->setText(d->audioSilenceButton, QStringLiteral("Сдвиг"));
    d->sceneTextFitter->setText(d->cropButton, QStringLiteral("Кадрировать"));
    d->sceneTextFitter->setText(d->textButton, QStringLiteral("Текст"));
    d->sceneTextFitter->setText(d->filtersButton, QStringLiteral("Фильтры"));
    d->sceneTextFitter->setText(d->splitButton, QStringLiteral("Разделить"));
    d->sceneTextFitter->setText(d->clearButton, QStringLiteral("Очистить таймлайн"));
    d->timelinePage->retranslate();
    GlobalFamiliesMenu::setSearchPlaceholder(QStringLiteral("Поиск шрифта..."));
}

void MainWindow::fitMyVideosButton()
{
    ShrinkableButton::fitIntoToolbar(d->playerPage->toolbar(), {d->myVideosButton});
}

void MainWindow::placeDefault()
{
    auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    QScreen *screen = application ? application->lastScreen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize available = screen->availableSize();
    const int width = Cpalette::current() ? Cpalette::current()->metric(1022) : 1400;
    if (available.width() < width) {
        // The size set before maximizing is the one the window returns to when restored. With 1366
        // by 728 available and a width of 1400 wanted, that is 1346 by 708 at (10, 10).
        move(10, 10);
        resize(available - QSize(20, 20));
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const int golden = qRound(width / 1.618);
    // The height follows the golden ratio, is cut to 10 pixels less than the screen offers, and is
    // then raised to the layout's minimum if need be. A width of 1400 gives 865; with 860
    // available that becomes 850, and a minimum of 900 would win over both.
    const int height = qMax(minimumSizeHint().height(), qMin(golden, available.height() - 10));
    resize(width, height);
    centerOnScreen(this, screen);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The project is saved while the window still shows, so that a failed save can be answered here.
    if (Application *application = Application::instance()) {
        // A refusal leaves the window open with nothing else done: its geometry is not stored,
        // closed() is not emitted and, as the event is ignored, Qt does not delete the window.
        if (!application->saveBeforeWindowCloses()) {
            event->ignore();
            return;
        }
    }
    saveGeometry();
    event->accept();
    emit closed();
}
