// The editor's main window on Qt's offscreen platform: its pages and how it switches between them,
// the scene toolbar as each kind of scene allows it, the split and clear commands, the keys, files
// dropped from the desktop, the default placement and the save on close.
#include "app/dialogs/exportdocumentdialog.h"
#include "pages/iprojectsshell.h"
#include "pages/medialibraryview.h"
#include "pages/medialibrarywidget.h"
#include "pages/myvideoslibrary.h"
#include "pages/player.h"
#include "properties/audiosilencepopupbutton.h"
#include "properties/clippropertieswidget.h"
#include "properties/durationpopupbutton.h"
#include "properties/ipreviewplayer.h"
#include "properties/irepositoryviews.h"
#include "properties/motionpopupbutton.h"
#include "storage/effectrepository.h"
#include "tests/app/mainwindowtesting.h"
#include "tests/support/screenpixels.h"
#include "timeline/simpletimelineeditor.h"
#include "timeline/simpletimelinewidget.h"
#include "uilib/paint/cstatecolors.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cstack.h"
#include "widgets/dndvisualizer.h"
#include "widgets/pagewithtoolbar.h"
#include "widgets/popupoverlay.h"
#include "widgets/shrinkablebutton.h"
#include "widgets/titlebar.h"
#include "widgets/undohandler.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

using apptest::MainWindowTest;
using apptest::partsOf;
using apptest::pixelsOffGround;
using apptest::turnEventsUntil;
using apptest::WindowMedia;

namespace {

// Names the checked page buttons, joined by spaces in the order of the list below. One comparison
// thus covers both the button that must be checked and those that must not; with none checked the
// result is an empty string.
QString checkedToggles(MainWindow *window)
{
    QStringList names;
    const QList<QPair<UiEnums::Page, const char *>> toggles = {
        {UiEnums::Prop_General, "general"}, {UiEnums::Prop_Audio, "audio"}, {UiEnums::Prop_Trim, "trim"},
        {UiEnums::Prop_Crop, "crop"},       {UiEnums::Prop_Text, "text"},   {UiEnums::Prop_Filters, "filters"}};
    for (const auto &toggle : toggles) {
        if (partsOf(window).pageButton(toggle.first)->isChecked())
            names << QLatin1String(toggle.second);
    }
    return names.join(QLatin1Char(' '));
}

// The scene toolbar's buttons a user sees, left to right.
QString shownSceneButtons(MainWindow *window)
{
    // The order of names in the result is the order of this list and is not measured from the
    // widgets. A plain sound scene, for example, gives "audio trim silence split".
    const QList<QPair<QWidget *, const char *>> buttons = {
        {partsOf(window).pageButton(UiEnums::Prop_General), "general"},
        {partsOf(window).pageButton(UiEnums::Prop_Audio), "audio"},
        {partsOf(window).pageButton(UiEnums::Prop_Trim), "trim"},
        {partsOf(window).durationButton(), "duration"},
        {partsOf(window).motionButton(), "motion"},
        {partsOf(window).audioSilenceButton(), "silence"},
        {partsOf(window).pageButton(UiEnums::Prop_Crop), "crop"},
        {partsOf(window).pageButton(UiEnums::Prop_Text), "text"},
        {partsOf(window).pageButton(UiEnums::Prop_Filters), "filters"},
        {partsOf(window).splitButton(), "split"}};
    QStringList names;
    for (const auto &button : buttons) {
        // isVisible also needs every ancestor to be shown, so before the window is shown, or while
        // the toolbar's page is hidden, the result is empty whatever the scene allows.
        if (button.first->isVisible())
            names << QLatin1String(button.second);
    }
    return names.join(QLatin1Char(' '));
}

// The warnings Qt prints while it lives (QUndoStack's complaint of an undo inside a macro among them).
class WarningCatcher
{
public:
    // The message handler belongs to the whole process, so the one replaced is kept for the
    // destructor to put back. Until then messages end in record and are not passed on to the
    // earlier handler.
    WarningCatcher() { m_previous = qInstallMessageHandler(&WarningCatcher::record); }
    ~WarningCatcher()
    {
        // The earlier handler returns before the list is emptied, so nothing is added afterwards.
        // The list is static and would otherwise carry its messages over to the next catcher.
        qInstallMessageHandler(m_previous);
        caught().clear();
    }
    QStringList warnings() const { return caught(); }

private:
    // A Qt message handler is a plain function without a pointer to an object, so its list must be
    // reachable without one. Catchers share the list, which is why one should live at a time.
    static QStringList &caught()
    {
        static QStringList messages;
        return messages;
    }
    static void record(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Debug and info messages are ordinary output and are dropped; warnings and everything
        // graver are kept.
        if (type != QtDebugMsg && type != QtInfoMsg)
            caught() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

// Sends the press straight to the widget, so it needs no keyboard focus, and the handlers have run
// when this returns. A new key event starts out accepted and QWidget's default handler ignores it,
// so false in accepted means that nobody took the key.
void pressKey(QWidget *window, int key, Qt::KeyboardModifiers modifiers, bool *accepted = nullptr)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window, &press);
    if (accepted)
        *accepted = press.isAccepted();
}

} // namespace

TEST_F(MainWindowTest, TheWindowIsBuiltWithEveryPageAndBothToolbars)
{
    MainWindow *w = showWindow();
    EXPECT_EQ(w->objectName(), QStringLiteral("MainWindow"));
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(w->acceptDrops());
    // An assertion that stops the case, because the three lookups by index below rely on this
    // count.
    ASSERT_EQ(partsOf(w).stack()->count(), 3);
    EXPECT_EQ(partsOf(w).stack()->widget(0), partsOf(w).library());
    EXPECT_EQ(partsOf(w).stack()->widget(1), partsOf(w).myVideos());
    EXPECT_EQ(partsOf(w).stack()->widget(2), partsOf(w).clipProperties());
    ASSERT_NE(partsOf(w).timeline(), nullptr) << "the registered timeline page";
    EXPECT_EQ(partsOf(w).timelinePage(), partsOf(w).timeline());

    // The grid: pages and player side by side, the timeline across the bottom.
    auto *grid = qobject_cast<QGridLayout *>(w->contentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    // getItemPosition fills all four values, but the row span is left out of the comparison: only
    // row 3, column 0 and the width of three columns are required.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(partsOf(w).timeline()), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(QList<int>({row, column, columnSpan}), QList<int>({3, 0, 3}));
    // Besides the cells, the laid-out rectangles are compared: the stack ends to the left of the
    // player's page and the timeline begins below it.
    EXPECT_LT(partsOf(w).stack()->geometry().right(), partsOf(w).playerPage()->geometry().left());
    EXPECT_GT(partsOf(w).timeline()->geometry().top(), partsOf(w).playerPage()->geometry().bottom());

    EXPECT_EQ(w->currentPage(), UiEnums::MediaLibrary);
    EXPECT_TRUE(partsOf(w).library()->isVisible());
    EXPECT_FALSE(partsOf(w).titlebar()->backButton()->isVisible());
    EXPECT_TRUE(w->player()->isVisible());
    EXPECT_EQ(w->player()->parentWidget(), partsOf(w).playerPage()->contentWidget());
    EXPECT_EQ(ui->player(), w->player()) << "the tools reach the window's player";

    EXPECT_EQ(partsOf(w).myVideosButton()->text(), QStringLiteral("Мои проекты"));
    EXPECT_EQ(partsOf(w).exportButton()->text(), QStringLiteral("Экспортировать проект"));
    EXPECT_FALSE(partsOf(w).exportButton()->isEnabled()) << "an empty project has nothing to export";
    EXPECT_EQ(partsOf(w).pageButton(UiEnums::Prop_General)->text(), QStringLiteral("Свойства сцены"));
    EXPECT_EQ(partsOf(w).clearButton()->text(), QStringLiteral("Очистить таймлайн"));
    EXPECT_TRUE(partsOf(w).clearButton()->isVisible());
    EXPECT_FALSE(partsOf(w).clearButton()->isEnabled()) << "an empty timeline has nothing to clear";
    EXPECT_TRUE(partsOf(w).undoButton()->isVisible());
    EXPECT_EQ(shownSceneButtons(w), QString()) << "no scene, no scene buttons";
}

TEST_F(MainWindowTest, EveryPageShowsWhatThePagesTableSays)
{
    // What one page must look like. stackPage is read only when stackShown is true, so the trim
    // row leaves it empty. The timeline has no column of its own: it is expected to be visible
    // exactly when the player is.
    struct Row
    {
        UiEnums::Page page;
        bool stackShown;
        const char *stackPage; // library, projects, panel
        bool playerShown;
        bool backShown;
        bool toolbarButtonsShown;
        const char *checked;
        const char *playerTitle;
    };
    const Row rows[] = {
        {UiEnums::MyVideos, true, "projects", false, true, false, "", ""},
        {UiEnums::AddColor, true, "library", true, true, false, "", ""},
        {UiEnums::Prop_General, true, "panel", true, true, false, "general", ""},
        {UiEnums::Prop_Audio, true, "panel", true, true, false, "audio", ""},
        {UiEnums::Prop_Crop, true, "panel", true, true, false, "crop", ""},
        {UiEnums::Prop_Text, true, "panel", true, true, false, "text", ""},
        {UiEnums::Prop_Filters, true, "panel", true, true, false, "filters", ""},
        {UiEnums::Prop_Trim, false, "", true, true, false, "trim", "Обрезать"},
        {UiEnums::MediaLibrary, true, "library", true, false, true, "", ""},
    };
    MainWindow *w = showWindow();
    QSignalSpy changes(w, &MainWindow::currentPageChanged);
    for (const Row &row : rows) {
        SCOPED_TRACE(QMetaEnum::fromType<UiEnums::Page>().valueToKey(row.page));
        // The other rows start from the library, so nothing of the previous row remains. The
        // library row comes last and skips this step: already standing there, setPage would change
        // nothing and the single announcement expected below would not come.
        if (row.page != UiEnums::MediaLibrary)
            w->backToLibrary();
        // Both records are emptied after the return to the library, so they hold only the switch
        // to the row's page.
        changes.clear();
        timeline()->pages.clear();
        w->setPage(row.page);
        // Stops the case on a wrong count, since the next line reads the first recorded signal.
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes.at(0).at(0).value<UiEnums::Page>(), row.page);
        EXPECT_EQ(timeline()->pages, QList<UiEnums::Page>{row.page}) << "the timeline follows the page";
        EXPECT_EQ(w->currentPage(), row.page);
        EXPECT_EQ(partsOf(w).stack()->isVisible(), row.stackShown);
        if (row.stackShown) {
            const QMap<QString, QWidget *> pages = {{"library", partsOf(w).library()},
                                                    {"projects", partsOf(w).myVideos()},
                                                    {"panel", partsOf(w).clipProperties()}};
            EXPECT_EQ(partsOf(w).stack()->currentWidget(), pages.value(QLatin1String(row.stackPage)));
            EXPECT_TRUE(pages.value(QLatin1String(row.stackPage))->isVisible());
        }
        EXPECT_EQ(partsOf(w).playerPage()->isVisible(), row.playerShown);
        EXPECT_EQ(partsOf(w).timeline()->isVisible(), row.playerShown);
        EXPECT_EQ(partsOf(w).titlebar()->backButton()->isVisible(), row.backShown);
        EXPECT_EQ(partsOf(w).exportButton()->isVisible(), row.toolbarButtonsShown);
        EXPECT_EQ(partsOf(w).myVideosButton()->isVisible(), row.toolbarButtonsShown);
        // Expected only in the library row. AddColor shows the same library widget in the stack
        // and yet must hide these buttons, so the widget being current is not enough to decide it.
        EXPECT_EQ(partsOf(w).library()->toolbar()->buttonsContainer()->isVisible(),
                  row.toolbarButtonsShown && row.stackShown);
        // Compares the full list of checked buttons, so a button left checked from an earlier page
        // fails here too.
        EXPECT_EQ(checkedToggles(w), QLatin1String(row.checked));
        EXPECT_EQ(partsOf(w).playerPage()->toolbar()->titleLabel()->text(), QString::fromUtf8(row.playerTitle));

        changes.clear();
        w->setPage(row.page);
        EXPECT_EQ(changes.count(), 0) << "the current page again changes nothing";
    }
}

TEST_F(MainWindowTest, TrimSlidesTheStackOutAndBackToHalfTheWidth)
{
    MainWindow *w = showWindow();
    // Measured before the switch and used for both states: the player takes all of it on the trim
    // page and half of it afterwards.
    const int contentWidth = w->contentWidget()->contentsRect().width();
    w->setPage(UiEnums::Prop_Trim);
    // Lets the posted layout work run, so the widths read below are those of the new arrangement.
    QCoreApplication::processEvents();
    EXPECT_FALSE(partsOf(w).stack()->isVisible());
    EXPECT_EQ(partsOf(w).playerPage()->width(), contentWidth) << "the player takes the whole width";
    // The offscreen platform may leave the application without any focus widget, and that passes.
    // Focus resting on a widget other than the player does not.
    EXPECT_TRUE(w->player()->hasFocus() || QApplication::focusWidget() == nullptr);

    QSignalSpy changes(w, &MainWindow::currentPageChanged);
    partsOf(w).titlebar()->backButton()->click();
    // Waits for the page signal instead of assuming that the click has switched the page by the
    // time it returns.
    ASSERT_TRUE(turnEventsUntil([&] { return changes.count() == 1; })) << "the back button returns";
    QCoreApplication::processEvents();
    EXPECT_EQ(w->currentPage(), UiEnums::MediaLibrary);
    EXPECT_TRUE(partsOf(w).stack()->isVisible());
    // The stack gets the larger half of an odd width: of 1001 pixels the player takes 500 and the
    // stack 501. One pixel of tolerance is left on either side.
    EXPECT_NEAR(partsOf(w).stack()->width(), contentWidth - contentWidth / 2, 1);
    EXPECT_NEAR(partsOf(w).playerPage()->width(), contentWidth / 2, 1);
}

TEST_F(MainWindowTest, TheSceneToolbarShowsTheButtonsEachKindOfSceneAllows)
{
    const QString video = importFile(QStringLiteral("video.mp4"));
    const QString mute = importFile(QStringLiteral("mute.mp4"));
    const QString tone = importFile(QStringLiteral("tone.wav"));
    const QString photo = importFile(QStringLiteral("photo.png"));
    const QString moving = importFile(QStringLiteral("moving.gif"));
    const QString colour = colourItem();
    const QString gone = missingItem();
    for (const QString &uuid : {video, mute, tone, photo, moving})
        ASSERT_FALSE(uuid.isEmpty()) << "the importer took every file";
    const QString main = doc->mainVideoTrack(true);
    const QString voice = doc->mainAudioTrack(true);

    // One kind of scene and the buttons it must show. A null property leaves the scene as created,
    // and shown lists its names in the order shownSceneButtons uses.
    struct Row
    {
        const char *name;
        Enums::ClipType type;
        QString item;
        int ms;
        const char *property; // set on the scene before it is picked
        const char *shown;
    };
    // Several rows differ in one thing only. Reverse takes "audio" from the same video, Loop takes
    // "silence" and "split" from the same sound, and a photo of 400 ms instead of 5000 ms loses
    // "text" and "filters". A scene whose file is missing shows no button.
    const Row rows[] = {
        {"video with sound", Enums::VideoClip, video, 2000, nullptr, "general audio trim crop text filters split"},
        {"video without sound", Enums::VideoClip, mute, 2000, nullptr, "general trim crop text filters split"},
        {"reversed video", Enums::VideoClip, video, 2000, "Reverse", "general trim crop text filters split"},
        {"sound", Enums::AudioClip, tone, 2000, nullptr, "audio trim silence split"},
        {"looping sound", Enums::AudioClip, tone, 2000, "Loop", "audio trim"},
        {"photo", Enums::PhotoClip, photo, 5000, nullptr, "general duration motion crop text filters"},
        {"short photo", Enums::PhotoClip, photo, 400, nullptr, "general duration motion crop"},
        {"animated picture", Enums::PhotoClip, moving, 5000, nullptr, "general duration crop text filters"},
        {"colour", Enums::ColorClip, colour, 5000, nullptr, "duration text filters"},
        {"missing file", Enums::VideoClip, gone, 2000, nullptr, ""},
    };
    MainWindow *w = showWindow();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Sound scenes go on the audio track and the rest on the main video track.
        const QString track = row.type == Enums::AudioClip ? voice : main;
        const QString uuid = doc->createClip(row.type, track, row.item, Time(0), Time::fromMsecs(row.ms));
        ASSERT_FALSE(uuid.isEmpty());
        // Set before the scene is picked, so the toolbar meets the scene in its final state.
        if (row.property)
            doc->setClipProperty(uuid, QLatin1String(row.property), true, Enums::DontMerge);
        timeline()->pick(clipOf(uuid));
        EXPECT_EQ(timeline()->selected, clipOf(uuid)) << "the timeline selects the scene";
        EXPECT_EQ(shownSceneButtons(w), QLatin1String(row.shown));
        // The selection is dropped before the scene is deleted, so the window does not go on
        // showing a deleted scene. The deletion also leaves the track empty for the next row,
        // which again places its scene at time 0.
        timeline()->pick(DocClipPtr());
        doc->deleteClip(uuid);
    }
}

// Every button of the scene toolbar shows its icon beside its text: the icon's place holds pixels
// that stand out from the toolbar as a control's must (3:1), at both ratios the galleries draw.
TEST_F(MainWindowTest, EverySceneToolbarButtonDrawsItsIcon)
{
    const QString video = importFile(QStringLiteral("video.mp4"));
    const QString tone = importFile(QStringLiteral("tone.wav"));
    const QString photo = importFile(QStringLiteral("photo.png"));
    for (const QString &uuid : {video, tone, photo})
        ASSERT_FALSE(uuid.isEmpty()) << "the importer took every file";
    const QString main = doc->mainVideoTrack(true);
    const QString voice = doc->mainAudioTrack(true);
    const QString videoScene = doc->createClip(Enums::VideoClip, main, video, Time(0), Time::fromMsecs(2000));
    const QString photoScene = doc->createClip(Enums::PhotoClip, main, photo, Time(0), Time::fromMsecs(5000));
    const QString soundScene = doc->createClip(Enums::AudioClip, voice, tone, Time(0), Time::fromMsecs(2000));
    MainWindow *w = showWindow(QSize(1920, 1080));
    const QList<QPair<CButton *, const char *>> buttons = {{partsOf(w).pageButton(UiEnums::Prop_General), "general"},
                                                           {partsOf(w).pageButton(UiEnums::Prop_Audio), "audio"},
                                                           {partsOf(w).pageButton(UiEnums::Prop_Trim), "trim"},
                                                           {partsOf(w).durationButton(), "duration"},
                                                           {partsOf(w).motionButton(), "motion"},
                                                           {partsOf(w).audioSilenceButton(), "silence"},
                                                           {partsOf(w).pageButton(UiEnums::Prop_Crop), "crop"},
                                                           {partsOf(w).pageButton(UiEnums::Prop_Text), "text"},
                                                           {partsOf(w).pageButton(UiEnums::Prop_Filters), "filters"},
                                                           {partsOf(w).splitButton(), "split"}};
    QStringList seen;
    // The three scenes together bring up every button of the list: the video seven of them, the
    // photo adds duration and motion, the sound adds silence. A button already measured with an
    // earlier scene is passed over.
    for (const QString &scene : {videoScene, photoScene, soundScene}) {
        timeline()->pick(clipOf(scene));
        QCoreApplication::processEvents();
        for (const auto &button : buttons) {
            if (!button.first->isVisible() || seen.contains(QLatin1String(button.second)))
                continue;
            SCOPED_TRACE(button.second);
            seen << QLatin1String(button.second);
            const QRect icon = button.first->iconRect();
            // An empty rectangle would make the pixel count below meaningless, so the case stops
            // here.
            ASSERT_FALSE(icon.isEmpty()) << "the button has an icon to draw";
            EXPECT_FALSE(icon.intersects(button.first->textRect())) << "beside its text";
            const QImage face = button.first->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const double ratio = face.devicePixelRatio();
            // Turns logical pixels into those of the grabbed picture. QRect's right and bottom lie
            // inside the rectangle, so the edge one further is scaled and then stepped back: at
            // ratio 1.5 a span from 10 to 29 becomes 15 to 44, which is 30 pixels for 20.
            const QRect iconPixels(QPoint(int(icon.left() * ratio), int(icon.top() * ratio)),
                                   QPoint(int((icon.right() + 1) * ratio) - 1, int((icon.bottom() + 1) * ratio) - 1));
            // The top left corner stands for the background, which holds as long as neither icon
            // nor text reaches into that corner.
            const QColor ground = QColor(face.pixel(0, 0));
            int drawn = 0;
            for (int y = iconPixels.top(); y <= iconPixels.bottom(); ++y) {
                for (int x = iconPixels.left(); x <= iconPixels.right(); ++x)
                    drawn += kvtest::contrastRatio(QColor(face.pixel(x, y)), ground) >= 3.0 ? 1 : 0;
            }
            // Icons made of thin lines fill little of their square, so a twentieth is enough. For
            // 24 by 24 pixels, 576 in all, more than 28 must stand out.
            EXPECT_GT(drawn, iconPixels.width() * iconPixels.height() / 20) << "the icon is drawn";
        }
    }
    // The names are in order of first appearance. This also catches a button that never became
    // visible, which the loop above passes over without a word.
    EXPECT_EQ(seen.join(QLatin1Char(' ')),
              QStringLiteral("general audio trim crop text filters split duration motion silence"));
}

// The filters page frames the filters that are on, and only them: the frame of every other tile is
// the same as the others', and a scene without filters has none framed.
TEST_F(MainWindowTest, TheFiltersPageFramesOnlyTheFiltersThatAreOn)
{
    const QString video = importFile(QStringLiteral("video.mp4"));
    ASSERT_FALSE(video.isEmpty());
    const QString main = doc->mainVideoTrack(true);
    const QString scene = doc->createClip(Enums::VideoClip, main, video, Time(0), Time::fromMsecs(2000));
    // The built-in filters, as the start-up fills them.
    MediaLibraryModel *filters = IDocumentHost::instance()->modelByClipType(Enums::EffectClip);
    ASSERT_NE(filters, nullptr);
    // Filled only when empty, so a model that already has its filters is used as it is.
    if (filters->rowCount() == 0) {
        EffectRepository repository;
        filters->setRepository(&repository);
    }
    MainWindow *w = showWindow(QSize(1920, 1080));
    timeline()->pick(clipOf(scene));
    // The page is opened before its view is looked up and measured, and the loop turn after it
    // lets the view be laid out.
    w->setPage(UiEnums::Prop_Filters);
    QCoreApplication::processEvents();
    QAbstractItemView *view =
        partsOf(w).clipProperties()->page(UiEnums::Prop_Filters)->findChild<QAbstractItemView *>();
    ASSERT_NE(view, nullptr);
    // At least three tiles, so the second one, clicked below, has a tile on each side that must
    // stay without a frame.
    ASSERT_GT(view->model()->rowCount(), 2);
    // How many pixels of each tile's outer ring (3 pixels wide) have the selection frame's colour.
    const QColor frameColour = Cpalette::current()->stateColors(1011).at(2);
    // Draws the viewport and returns one count for each tile that lies wholly inside it, in row
    // order. A position in the list equals the row only while no earlier tile was left out, which
    // the use of at(1) below relies on.
    const auto frames = [view, frameColour] {
        // Lets pending changes reach the view before it is drawn.
        QCoreApplication::processEvents();
        const QImage picture = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double ratio = picture.devicePixelRatio();
        QList<int> counts;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QRect tile = view->visualRect(view->model()->index(row, 0));
            // A tile cut off by the viewport's edge would lack part of its ring, so it gets no
            // entry at all.
            if (!view->viewport()->rect().contains(tile))
                continue;
            // The same step from logical to picture pixels as for the toolbar icons, with the last
            // pixel inside the tile kept inside.
            const QRect pixels(QPoint(int(tile.left() * ratio), int(tile.top() * ratio)),
                               QPoint(int((tile.right() + 1) * ratio) - 1, int((tile.bottom() + 1) * ratio) - 1));
            // Only the ring outside this rectangle is counted: a tile of 100 by 60 pixels has an
            // inner part of 94 by 54. A thumbnail that happens to contain the frame's colour
            // therefore does not look like a frame.
            const QRect inner = pixels.adjusted(3, 3, -3, -3);
            int count = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    const QColor c(picture.pixel(x, y));
                    // Adds up the differences of the three channels, so slightly blended edge
                    // pixels still match. Being off by 10 in each channel gives 30 and counts; 14
                    // in each gives 42 and does not.
                    const bool near = qAbs(c.red() - frameColour.red()) + qAbs(c.green() - frameColour.green()) +
                                          qAbs(c.blue() - frameColour.blue()) <
                                      40;
                    count += !inner.contains(x, y) && near ? 1 : 0;
                }
            }
            counts << count;
        }
        return counts;
    };
    const QList<int> none = frames();
    ASSERT_GT(none.size(), 2);
    // The baseline: no tile may have a single pixel of the frame's colour in its ring, or the
    // counts after the click would prove nothing.
    EXPECT_EQ(*std::max_element(none.cbegin(), none.cend()), 0) << "no filter is on, none is framed";
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());

    // visualRect answers in the viewport's coordinates, so the click is sent to the viewport and
    // not to the view around it.
    const QRect second = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCoreApplication::processEvents();
    const QList<int> one = frames();
    // The same number of tiles as before the click, so that the two lists can be compared place by
    // place.
    ASSERT_EQ(one.size(), none.size());
    EXPECT_GT(one.at(1), 20) << "the filter switched on is framed";
    // Counts the tiles without a single frame pixel. Of 8 tiles exactly 7 must have none, so a
    // stray trace of a frame on another tile fails.
    EXPECT_EQ(one.count(0), one.size() - 1) << "and no other";
}

TEST_F(MainWindowTest, APageTheNewSceneDoesNotAllowFallsBackToTheLibrary)
{
    const QString video = importFile(QStringLiteral("video.mp4"));
    const QString photo = importFile(QStringLiteral("photo.png"));
    const QString main = doc->mainVideoTrack(true);
    // The three scenes lie end to end on one track: the video with sound from 0 to 2 s, the
    // reversed one from 2 to 4 s and the photo from 4 to 9 s.
    const DocClipPtr withSound = clipOf(doc->createClip(Enums::VideoClip, main, video, Time(0), Time::fromMsecs(2000)));
    const DocClipPtr reversed =
        clipOf(doc->createClip(Enums::VideoClip, main, video, Time::fromMsecs(2000), Time::fromMsecs(2000)));
    doc->setClipProperty(reversed->uuid(), PropertyKeys::Reverse, true, Enums::DontMerge);
    const DocClipPtr picture =
        clipOf(doc->createClip(Enums::PhotoClip, main, photo, Time::fromMsecs(4000), Time::fromMsecs(5000)));
    MainWindow *w = showWindow();

    timeline()->pick(withSound);
    partsOf(w).pageButton(UiEnums::Prop_Audio)->click();
    // The click's page switch is waited for, while the fallback after a pick is checked at once:
    // it has to be complete when pick returns.
    ASSERT_TRUE(turnEventsUntil([&] { return w->currentPage() == UiEnums::Prop_Audio; }));
    EXPECT_EQ(partsOf(w).stack()->currentWidget(), partsOf(w).clipProperties());
    timeline()->pick(reversed);
    EXPECT_EQ(w->currentPage(), UiEnums::MediaLibrary) << "a reversed video has no sound page";
    EXPECT_FALSE(partsOf(w).pageButton(UiEnums::Prop_Audio)->isVisible());

    timeline()->pick(withSound);
    partsOf(w).pageButton(UiEnums::Prop_Crop)->click();
    ASSERT_TRUE(turnEventsUntil([&] { return w->currentPage() == UiEnums::Prop_Crop; }));
    // Cropping is allowed for a photo as well as for a video, so this pick changes the scene but
    // must not change the page.
    timeline()->pick(picture);
    EXPECT_EQ(w->currentPage(), UiEnums::Prop_Crop) << "a page the scene allows stays";
    partsOf(w).pageButton(UiEnums::Prop_General)->click();
    ASSERT_TRUE(turnEventsUntil([&] { return w->currentPage() == UiEnums::Prop_General; }));
    // General was allowed for the photo, so what forces the library here is that no scene is
    // picked.
    timeline()->pick(DocClipPtr());
    EXPECT_EQ(w->currentPage(), UiEnums::MediaLibrary) << "no scene, no property page";
}

TEST_F(MainWindowTest, SplitIsOfferedOnTheLibraryPageAwayFromTheScenesEnds)
{
    const QString video = importFile(QStringLiteral("video.mp4"));
    const QString main = doc->mainVideoTrack(true);
    const DocClipPtr scene = clipOf(doc->createClip(Enums::VideoClip, main, video, Time(0), Time::fromMsecs(2000)));
    MainWindow *w = showWindow();
    timeline()->pick(scene);
    // The bounds are taken from the scene itself, and their distance is asserted because the rows
    // below count from both ends.
    const Time start = scene->visibleStart();
    const Time end = scene->visibleEnd();
    ASSERT_EQ(end - start, Time::fromMsecs(2000));
    // A thirtieth of a second is 333333 ticks of 100 ns; both bounds are left out.
    const struct
    {
        // At 10000000 ticks a second the scene is 20000000 ticks long. Splitting is possible from
        // 333334 ticks after the start to 333334 ticks before the end; one tick nearer to either
        // end it is not.
        Time position;
        bool enabled;
    } rows[] = {{start, false},
                {start + Time(333333), false},
                {start + Time(333334), true},
                {start + Time::fromMsecs(1000), true},
                {end - Time(333334), true},
                {end - Time(333333), false},
                {end, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.position.ticks());
        // The position is handed over directly, so single ticks can be tried without moving the
        // player there.
        w->updateSplitButton(row.position);
        // Near the ends the button is only disabled and stays in view. Leaving the library page,
        // checked further down, hides it.
        EXPECT_TRUE(partsOf(w).splitButton()->isVisible());
        EXPECT_EQ(partsOf(w).splitButton()->isEnabled(), row.enabled);
    }

    // The last row left the button disabled at the scene's end, so it is brought back to a
    // position where a split is possible.
    w->updateSplitButton(start + Time::fromMsecs(1000));
    w->setPage(UiEnums::AddColor);
    EXPECT_FALSE(partsOf(w).splitButton()->isVisible()) << "only on the library page";
    w->backToLibrary();
    EXPECT_TRUE(partsOf(w).splitButton()->isVisible());

    // Differs on purpose from the 1000 ms given by hand above: the request has to carry the
    // player's position, so a stale value would show.
    w->player()->setCurrentPosition(Time::fromMsecs(1200));
    // Leaves only what the click causes, so exactly one request can be demanded below.
    timeline()->requests.clear();
    partsOf(w).splitButton()->click();
    ASSERT_TRUE(turnEventsUntil([&] { return !timeline()->requests.isEmpty(); }));
    ASSERT_EQ(timeline()->requests.size(), 1);
    EXPECT_EQ(timeline()->requests.at(0).clipUuid, scene->uuid());
    EXPECT_EQ(timeline()->requests.at(0).property, QStringLiteral("SplitHelper"));
    // Compared with what the player reports and not with 1200 ms, so the case does not depend on
    // where exactly the player settles.
    EXPECT_EQ(timeline()->requests.at(0).value.value<Time>(), w->player()->currentPosition());
}

TEST_F(MainWindowTest, ClearingTheTimelineIsOneUndoStepThatReturnsToTheLibrary)
{
    const QString video = importFile(QStringLiteral("video.mp4"));
    const QString tone = importFile(QStringLiteral("tone.wav"));
    const QString main = doc->mainVideoTrack(true);
    const QString voice = doc->mainAudioTrack(true);
    doc->createClip(Enums::VideoClip, main, video, Time(0), Time::fromMsecs(2000));
    doc->createClip(Enums::VideoClip, main, video, Time::fromMsecs(2000), Time::fromMsecs(2000));
    doc->createClip(Enums::AudioClip, voice, tone, Time(0), Time::fromMsecs(2000));
    MainWindow *w = showWindow();
    // The button follows the document's content with a possible delay, so the case waits until the
    // three scenes have enabled it.
    ASSERT_TRUE(turnEventsUntil([&] { return partsOf(w).clearButton()->isEnabled(); }));
    EXPECT_TRUE(partsOf(w).exportButton()->isEnabled());

    w->setPage(UiEnums::MyVideos);
    EXPECT_FALSE(partsOf(w).clearButton()->isEnabled()) << "only on the library page";
    w->backToLibrary();
    // Needed before the click below: clicking a disabled button does nothing, and the wait after
    // it would run out.
    ASSERT_TRUE(partsOf(w).clearButton()->isEnabled());

    // Counted just before the click, since building the scenes may have left steps of its own on
    // the stack.
    const int steps = doc->undoStack()->count();
    partsOf(w).clearButton()->click();
    // Only the video track is waited for. The sound track must be empty at the same moment, as
    // both are cleared in one step.
    ASSERT_TRUE(turnEventsUntil([&] { return doc->clipsOfTrack(main).isEmpty(); }));
    EXPECT_TRUE(doc->clipsOfTrack(voice).isEmpty());
    EXPECT_EQ(doc->undoStack()->count(), steps + 1) << "one step";
    EXPECT_EQ(doc->undoStack()->undoText(), QStringLiteral("Очистить таймлайн"));
    EXPECT_EQ(w->currentPage(), UiEnums::MediaLibrary);
    EXPECT_FALSE(partsOf(w).clearButton()->isEnabled()) << "nothing left to clear";
    EXPECT_FALSE(partsOf(w).exportButton()->isEnabled()) << "nothing left to export";

    // A single undo has to bring back the scenes of both tracks, two videos and one sound, and
    // with them the enabled button.
    doc->undoStack()->undo();
    EXPECT_EQ(doc->clipsOfTrack(main).size(), 2);
    EXPECT_EQ(doc->clipsOfTrack(voice).size(), 1);
    EXPECT_TRUE(partsOf(w).clearButton()->isEnabled());
}

// The storyboard places library items inside one macro while the event loop turns: an undo key
// meanwhile undoes nothing and announces nothing; once the macro has ended the key takes the whole
// placement back as one step.
TEST_F(MainWindowTest, AnUndoKeyWhileTheStoryboardHoldsItsMacroOpenDoesNothing)
{
    // Has to come before showWindow, because the window takes the registered timeline page while
    // it is built. The cast below fails if some other timeline was registered.
    SimpleTimelineWidget::registerFactory();
    const QString photo = importFile(QStringLiteral("photo.png"));
    MainWindow *w = showWindow();
    auto *storyboard = dynamic_cast<SimpleTimelineWidget *>(partsOf(w).timeline());
    ASSERT_NE(storyboard, nullptr);
    auto *overlay = partsOf(w).timelinePage()->findChild<PopupOverlay *>();
    ASSERT_NE(overlay, nullptr);
    SimpleTimelineEditor *editor = storyboard->editor();
    const QString main = doc->mainVideoTrack(true);
    // A scene added before the macro gives the undo key a finished step it could wrongly take, and
    // it must still be there at the end.
    editor->addScene(main, Enums::PhotoClip, photo, Time::fromMsecs(3000), 0);
    ASSERT_TRUE(turnEventsUntil([&] { return partsOf(w).undoButton()->isEnabled(); }));

    editor->beginPendingMacro(QStringLiteral("Добавление сцен"));
    editor->addScene(main, Enums::PhotoClip, photo, Time::fromMsecs(3000), 1);
    editor->addScene(main, Enums::PhotoClip, photo, Time::fromMsecs(3000), 2);
    // Taken while the macro is open and compared after the key press, so any movement in the undo
    // stack shows.
    const int index = doc->undoStack()->index();
    bool accepted = false;
    {
        // Limited to this block, so other messages take their usual way. QUndoStack warns when
        // undo is called inside an open macro, so an empty list shows that the key did not reach
        // the stack.
        WarningCatcher warnings;
        pressKey(w, Qt::Key_Z, Qt::ControlModifier, &accepted);
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(accepted) << "the key goes no further";
    // One scene from before and two from the open macro: nothing was taken back.
    EXPECT_EQ(doc->clipsOfTrack(main).size(), 3);
    EXPECT_EQ(doc->undoStack()->index(), index);
    EXPECT_TRUE(overlay->text().isEmpty()) << "nothing is announced";
    EXPECT_TRUE(partsOf(w).undoHandler()->refreshTimer()->isActive()) << "the handler looks again later";

    editor->endPendingMacro();
    // The timer stops once the handler has found the macro closed, and only then is the button's
    // tooltip worth comparing.
    ASSERT_TRUE(turnEventsUntil([&] { return !partsOf(w).undoHandler()->refreshTimer()->isActive(); }));
    EXPECT_EQ(partsOf(w).undoButton()->toolTip(), QStringLiteral("Отменить: Добавление сцен"));
    pressKey(w, Qt::Key_Z, Qt::ControlModifier, &accepted);
    EXPECT_TRUE(accepted);
    // Of three scenes the two placed in the macro go together, and the one added before it stays.
    EXPECT_EQ(doc->clipsOfTrack(main).size(), 1) << "the placement goes back as one step";
    EXPECT_EQ(overlay->text(), QStringLiteral("Отменить: Добавление сцен"));
}

TEST_F(MainWindowTest, EscapeReturnsToTheLibraryAndSpaceAndCtrlEnterDriveThePlayer)
{
    const QString video = importFile(QStringLiteral("video.mp4"));
    doc->createClip(Enums::VideoClip, doc->mainVideoTrack(true), video, Time(0), Time::fromMsecs(2000));
    MainWindow *w = showWindow();

    w->setPage(UiEnums::MyVideos);
    bool accepted = false;
    // The same key with Shift must be left unaccepted and keep the page, which shows that the
    // modifiers are looked at as well as the key.
    pressKey(w, Qt::Key_Escape, Qt::ShiftModifier, &accepted);
    EXPECT_FALSE(accepted) << "Escape with Shift is passed on";
    EXPECT_EQ(w->currentPage(), UiEnums::MyVideos);
    pressKey(w, Qt::Key_Escape, Qt::NoModifier, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(w->currentPage(), UiEnums::MediaLibrary);

    // Space toggles, so the two presses below mean something only from a known starting state.
    ASSERT_EQ(w->player()->state(), Player::Paused);
    pressKey(w, Qt::Key_Space, Qt::NoModifier, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(w->player()->state(), Player::Playing);
    pressKey(w, Qt::Key_Space, Qt::NoModifier, &accepted);
    EXPECT_EQ(w->player()->state(), Player::Paused);

    QSignalSpy fullscreen(w->player(), &Player::fullscreenToggled);
    pressKey(w, Qt::Key_Return, Qt::ControlModifier, &accepted);
    EXPECT_TRUE(accepted);
    // The switch is waited for through the player's signal. Its argument is the new state, true
    // after the first press and false after the second.
    ASSERT_TRUE(turnEventsUntil([&] { return fullscreen.count() == 1; }));
    EXPECT_TRUE(fullscreen.at(0).at(0).toBool());
    pressKey(w, Qt::Key_Return, Qt::ControlModifier, &accepted);
    ASSERT_TRUE(turnEventsUntil([&] { return fullscreen.count() == 2; }));
    EXPECT_FALSE(fullscreen.at(1).at(0).toBool());
}

TEST_F(MainWindowTest, FilesDroppedFromTheDesktopGoIntoTheLibraryThroughTheImporter)
{
    MainWindow *w = showWindow();
    const WindowMedia &media = WindowMedia::instance();
    QMimeData data;
    // One address of each sort: a file the editor takes, a folder with files deeper inside, and a
    // remote address that has to be passed over.
    data.setUrls({QUrl::fromLocalFile(media.path(QStringLiteral("mute.mp4"))),
                  QUrl::fromLocalFile(media.path(QStringLiteral("dropped"))),
                  QUrl(QStringLiteral("https://x.invalid/a.mp4"))});
    // The events below are sent to the window itself, so both points are mapped into the window's
    // coordinates.
    const QPoint overLibrary =
        partsOf(w).library()->contentWidget()->mapTo(w, partsOf(w).library()->contentWidget()->rect().center());
    const QPoint overPlayer = w->player()->mapTo(w, w->player()->rect().center());

    // Qt creates drag and drop events unaccepted, so an accepted one was accepted by the window.
    // Entering also collects the files, which is why the pending list is checked before any drop.
    QDragEnterEvent enter(overLibrary, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(w->pendingFiles(), QStringList({media.path(QStringLiteral("mute.mp4")),
                                              media.path(QStringLiteral("dropped/inner/voice.wav"))}))
        << "local files only, folders walked, what the editor cannot take left out";
    DndVisualizer *visualizer = DndVisualizer::instance();
    EXPECT_TRUE(visualizer->isDropIndicatorVisible());

    // Moving off the library refuses the drop but does not end the drag: the next move over the
    // library is accepted again without a new enter event.
    QDragMoveEvent away(overPlayer, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &away);
    EXPECT_FALSE(away.isAccepted()) << "only the library takes the files";
    QDragMoveEvent over(overLibrary, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &over);
    EXPECT_TRUE(over.isAccepted());

    QDropEvent drop(overLibrary, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // Created before the loop turns again, so a message box raised during the import would be
    // recorded. The list must be empty at the end.
    MessageBoxCatcher boxes;
    // An emptied list marks the end of the import, which goes on after the drop event itself has
    // returned.
    ASSERT_TRUE(turnEventsUntil([&] { return w->pendingFiles().isEmpty(); }));
    EXPECT_FALSE(itemOfFile(media.path(QStringLiteral("mute.mp4"))).isEmpty());
    EXPECT_FALSE(itemOfFile(media.path(QStringLiteral("dropped/inner/voice.wav"))).isEmpty());
    // The file has no sound but has to be filed as a video, not merely be present in the library.
    EXPECT_EQ(doc->libraryModel()->itemByUuid(itemOfFile(media.path(QStringLiteral("mute.mp4")))).clipType,
              Enums::VideoClip);
    EXPECT_TRUE(turnEventsUntil([&] { return !visualizer->isDropIndicatorVisible(); })) << "the indicator fades out";
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(MainWindowTest, DragsWithoutLocalFilesAreRefused)
{
    MainWindow *w = showWindow();
    const QPoint overLibrary =
        partsOf(w).library()->contentWidget()->mapTo(w, partsOf(w).library()->contentWidget()->rect().center());
    QMimeData text;
    // A path given as plain text is not a file address, even though it looks like one the editor
    // could open.
    text.setText(QStringLiteral("/tmp/clip.mp4"));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://x.invalid/a.mp4"))});
    QMimeData unknown;
    // A local file this time, but of a kind the editor cannot take. The three drags therefore fail
    // for three different reasons.
    unknown.setUrls({QUrl::fromLocalFile(WindowMedia::instance().path(QStringLiteral("dropped/notes.txt")))});
    for (QMimeData *data : {&text, &remote, &unknown}) {
        QDragEnterEvent enter(overLibrary, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &enter);
        EXPECT_FALSE(enter.isAccepted());
        // A refused drag must not light up the drop indicator either, not even for a moment that a
        // user would see.
        EXPECT_FALSE(DndVisualizer::instance()->isDropIndicatorVisible());
    }
}

TEST_F(MainWindowTest, ADropWithNoCurrentProjectLetsTheFilesGo)
{
    MainWindow *w = showWindow();
    // The fixture's project stays alive and merely stops being current, so its library can still
    // be examined at the end. The loop turn lets the window's parts follow the change.
    host->setCurrentDocument(nullptr);
    QCoreApplication::processEvents();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(WindowMedia::instance().path(QStringLiteral("tone.wav")))});
    const QPoint overLibrary =
        partsOf(w).library()->contentWidget()->mapTo(w, partsOf(w).library()->contentWidget()->rect().center());
    QDragEnterEvent enter(overLibrary, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    // The drag is still accepted, since it carries a usable file. The missing project matters only
    // after the drop.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(overLibrary, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    // The list has to be emptied although nothing can be imported, so these files are not left
    // over for a later drag.
    ASSERT_TRUE(turnEventsUntil([&] { return w->pendingFiles().isEmpty(); }));
    EXPECT_TRUE(turnEventsUntil([] { return !DndVisualizer::instance()->isDropIndicatorVisible(); }));
    EXPECT_EQ(doc->libraryModel()->filePathSet().size(), 0) << "the project that is not current got nothing";
}

TEST_F(MainWindowTest, MyProjectsGivesUpItsTextWhenThePlayerToolbarIsTooNarrow)
{
    MainWindow *w = showWindow();
    ShrinkableButton *button = partsOf(w).myVideosButton();
    ASSERT_EQ(button->text(), QStringLiteral("Мои проекты"));
    // The smallest width the window's layout asks for, where the button can no longer keep its
    // text.
    w->resize(w->minimumSizeHint().width(), 768);
    ASSERT_TRUE(turnEventsUntil([&] { return button->text().isEmpty(); })) << w->width();
    // The text moves to the tooltip while the button is narrow, so its meaning can still be read.
    // Once there is room the text returns and the tooltip is emptied.
    EXPECT_EQ(button->toolTip(), QStringLiteral("Мои проекты"));
    // Still there to click: its icon, drawn in a colour of its own over the toolbar.
    ASSERT_TRUE(turnEventsUntil([&] { return button->isVisible() && button->width() >= button->height() / 2; }));
    EXPECT_GT(pixelsOffGround(button), 20) << "an icon-only button shows its icon";
    w->resize(1600, 768);
    ASSERT_TRUE(turnEventsUntil([&] { return !button->text().isEmpty(); }));
    EXPECT_EQ(button->text(), QStringLiteral("Мои проекты"));
    EXPECT_TRUE(button->toolTip().isEmpty());
}

TEST_F(MainWindowTest, AFirstStartOnAScreenNarrowerThanTheThemesWidthOpensMaximised)
{
    // The offscreen screen is 800 pixels wide, less than the 1400 of the theme's window width.
    QScreen *screen = QGuiApplication::primaryScreen();
    // The precondition of the whole case: on a wider screen the theme's width would fit and the
    // window would not have to open maximised.
    ASSERT_LT(screen->availableSize().width(), 1400);
    // The first number names an existing screen, the second lies past the single screen of the
    // offscreen platform. Both must lead to the same placement.
    for (int lastScreen : {0, 7}) {
        SCOPED_TRACE(lastScreen);
        auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
        application->settings()->setValue(QStringLiteral("lastScreen"), lastScreen);
        // With a saved geometry the window would return to it, and the default placement would not
        // be reached.
        forgetWindowGeometry();
        // Built directly and never shown, so the state, position and size below are those the
        // constructor sets.
        window = new MainWindow();
        ui->setMainWindow(window);
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(window->pos(), QPoint(10, 10));
        // Leaves 10 pixels free on each side: on a screen 800 pixels wide the window is 780 wide
        // and begins at 10.
        EXPECT_EQ(window->size(), screen->availableSize() - QSize(20, 20));
        // The next round builds a window of its own, so this one must be gone first.
        delete window.data();
    }
    // The settings outlive the window, so the number is removed to keep it from other cases.
    qobject_cast<CApplicaiton *>(QCoreApplication::instance())->settings()->remove(QStringLiteral("lastScreen"));
}

TEST_F(MainWindowTest, ClosingSavesTheGeometryAndTheNextWindowComesBackThere)
{
    MainWindow *w = showWindow(QSize(900, 640));
    w->move(30, 20);
    QCoreApplication::processEvents();
    // Read after the loop turn, when the move has taken effect, and kept for comparison because
    // the window itself will be gone.
    const QRect before = w->geometry();
    QSignalSpy closed(w, &MainWindow::closed);
    ASSERT_TRUE(w->close());
    // The signal comes during close itself, whereas the deletion only follows as a posted event.
    EXPECT_EQ(closed.count(), 1);
    // A plain processEvents can leave deferred deletions waiting, so they are delivered here by
    // their type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the window deletes itself on close";
    auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    EXPECT_FALSE(application->settings()->value(QStringLiteral("MainWindow_Geometry")).toByteArray().isEmpty());

    window = new MainWindow();
    ui->setMainWindow(window);
    // Only the size is compared, not the position.
    EXPECT_EQ(window->geometry().size(), before.size());
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, ThePagesReachTheWindowsPlayerAndTheLibrarysListsThroughTheShell)
{
    const QString video = importFile(QStringLiteral("video.mp4"));
    doc->createClip(Enums::VideoClip, doc->mainVideoTrack(true), video, Time(0), Time::fromMsecs(2000));
    IPreviewPlayer *preview = IPreviewPlayer::instance();
    ASSERT_NE(preview, nullptr);
    // The preview object exists before any window does and must then answer with a null core and
    // position zero.
    EXPECT_EQ(preview->playerCore(), nullptr) << "no window, no player";
    EXPECT_EQ(preview->currentPosition(), Time(0));

    MainWindow *w = showWindow();
    // From here on the same preview object has to reach the new window's player, without being
    // fetched again.
    EXPECT_EQ(preview->playerCore(), w->player()->playerCore());
    preview->setCurrentPosition(Time::fromMsecs(1000));
    EXPECT_EQ(w->player()->currentPosition(), Time::fromMsecs(1000));
    int changes = 0;
    // Connected only after the position was set, so the two changes counted below are those of
    // play and pause.
    preview->connectStateChanged(w, [&changes] { ++changes; });
    preview->play();
    EXPECT_EQ(w->player()->state(), Player::Playing);
    preview->pause();
    EXPECT_EQ(preview->state(), IPreviewPlayer::Paused);
    EXPECT_EQ(changes, 2);

    ASSERT_NE(IRepositoryViews::instance(), nullptr);
    QWidget parent;
    auto *view = qobject_cast<MediaLibraryView *>(IRepositoryViews::instance()->createView(&parent));
    ASSERT_NE(view, nullptr) << "the library's own list";
    // A list handed out through the shell comes in its simple form and without a context menu,
    // both set by the time it is returned.
    EXPECT_EQ(view->viewKind(), MediaLibraryView::SimpleList);
    EXPECT_FALSE(view->isContextMenuEnabled());

    const MediaLibraryWidget::Formats formats = MediaLibraryWidget::supportedFormats();
    EXPECT_TRUE(formats.video.contains(QStringLiteral("mp4")));
    EXPECT_TRUE(formats.image.contains(QStringLiteral("png")));
    EXPECT_TRUE(formats.audio.contains(QStringLiteral("wav")));
}

TEST_F(MainWindowTest, AClosedWindowCancelsTheDialogOfItsProjectsPageBeforeItGoes)
{
    MainWindow *w = showWindow();
    // The export dialog below is opened for the projects page, so that page is made current first.
    w->setPage(UiEnums::MyVideos);
    QCoreApplication::processEvents();
    IProjectsShell *shell = IProjectsShell::instance();
    ASSERT_NE(shell, nullptr);
    QWidget *page = partsOf(w).myVideos();
    // Closed outside any event loop, the window is deleted in the first loop that runs: here the loop
    // of the export dialog that the projects page opens, which waits for the hidden window to show.
    ASSERT_TRUE(w->close());
    // asked tells that the call has returned, exported what it answered. exported starts as true,
    // so the false expected below has to come from the call.
    bool asked = false;
    bool exported = true;
    // The dialog opens from inside the waiting loop further down and runs a loop of its own within
    // it. The timer is tied to the application and not to the window, which is about to be
    // deleted.
    QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        QString path;
        int mode = 0;
        // page belongs to the window already closed, which is the situation being tried. path and
        // mode can be local because the call returns only when the dialog has been answered.
        exported = shell->askExportTarget(QStringLiteral("Поездка"), {}, page, &path, &mode);
        asked = true;
    });
    // Should the dialog still wait, it is cancelled as a user would: the case then fails, not hangs.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        // The dialog is created inside askExportTarget and no pointer to it comes out, so it is
        // searched for among all widgets.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *dialog = dynamic_cast<ExportDocumentDialog *>(widget))
                dialog->done(ExportDocumentDialog::CancelButton);
        }
    });
    // The timer repeats every 5 s, so a dialog that appears after the first round is still
    // cancelled by a later one.
    guard.start(5000);
    ASSERT_TRUE(turnEventsUntil([&] { return asked; })) << "the dialog's run came back";
    // Stopped as soon as the call is back, so the checks below see the result without the guard
    // taking part.
    guard.stop();
    EXPECT_FALSE(exported) << "the dialog of a closed window answers as cancelled";
    // The deletion is waited for, since the window may still be there when the dialog's call
    // returns.
    EXPECT_TRUE(turnEventsUntil([&] { return window.isNull(); })) << "the closed window is deleted after the dialog";
    // The caller must have deleted its dialog by now, so none may remain among the application's
    // widgets.
    for (QWidget *widget : QApplication::allWidgets())
        EXPECT_EQ(dynamic_cast<ExportDocumentDialog *>(widget), nullptr) << "the dialog is deleted once, by its caller";
}
