// The editor as a new user walks it, on real parts: an X server with a window manager (the xvfb job),
// a PulseAudio daemon of the case's own with a null sink, a fresh data folder, media made by the ffmpeg
// program. The editor is started in this process as its start-up does (settings in the data folder,
// the shell's tools, the engine, the main window, the last project) and driven through its window with
// the pointer and the keyboard: files added through the library's file dialog, placed on the
// storyboard, edited through the transition menu and the clip properties panel, one step undone and
// redone, three seconds played, exported through the export dialog, sent out as a package from the
// projects page, deleted and brought back from it; then the window closes and the application quits
// as the editor's event loop ends. The exported file is read back with ffprobe and
// the ffmpeg program, its frames held against the frames the engine composes for the project; the
// editor built with test hooks then starts as a child in the same folders and reports the project it
// opened.
//
// Alone in the xvfb job (it plays in real time); elsewhere it is not registered.

// Only where the editor with its test hooks is built (not in the sanitizer builds).
#ifdef KV_HAS_HOOKED_EDITOR

#include "app/application.h"
#include "app/dialogs/exportdocumentdialog.h"
#include "app/dialogs/importdocumentdialog.h"
#include "app/export/exportdialog.h"
#include "app/startup/productsettings.h"
#include "app/ui/mainwindow.h"
#include "app/ui/ui.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "foundation/propertykeys.h"
#include "library/medialibrarymodel.h"
#include "library/medialibraryproxymodel.h"
#include "pages/medialibraryview.h"
#include "pages/medialibrarywidget.h"
#include "pages/myvideosclipwidget.h"
#include "pages/myvideoslibrary.h"
#include "pages/player.h"
#include "pages/rendercontainer.h"
#include "pages/videorender.h"
#include "properties/clippropertieswidget.h"
#include "properties/framescalestrategyeditor.h"
#include "properties/privateeffectspage.h"
#include "properties/privatetextpage.h"
#include "properties/propertyeditor.h"
#include "storage/documentserializer.h"
#include "storage/documentsstorage.h"
#include "tests/app/editorprocess.h"
#include "tests/app/mainwindowparts.h"
#include "tests/support/exportedframes.h"
#include "tests/support/flashbeep.h"
#include "tests/support/mediafiles.h"
#include "tests/support/paintlog.h"
#include "tests/support/privatepulseserver.h"
#include "tests/support/projectoutline.h"
#include "tests/support/userclick.h"
#include "tests/support/walkmedia.h"
#include "tests/support/x11windowmanager.h"
#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "timeline/transitionpopup.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialogmessage.h"
#include "widgets/filenamelineedit.h"
#include "widgets/folderlineedit.h"
#include "widgets/shrinkablebutton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace editorwalk {

using apptest::partsOf;

namespace PK = PropertyKeys;

constexpr int PlayedMs = 3000;
constexpr double SyncToleranceMs = 40.0;
const QSize ExportSize(1024, 576);
// The shipped presets the walk chooses: the animated title "Adventure" and the black-and-white filter.
const QString AdventureTitle = QStringLiteral("{20011B43-75A9-4C15-9A50-D7061F26D4FD}");
const QString BlackAndWhite = QStringLiteral("{149D3B60-FAD2-426D-9543-0096DF5C5FD5}");
// The transition menu's "None" and "Random", which are no transition of their own.
const QString NoTransition = QStringLiteral("{70bf0ef1-45c0-400d-a8d8-e9a6f69cd34b}");
const QString RandomTransition = QStringLiteral("{12376f4e-d17e-4626-b074-02953fb16341}");

// Turns events until the condition holds; false when the step's limit ran out first. Between events
// the thread sleeps as the editor's own loop does (a tick wakes it to look again): a loop that only
// polled would keep the GUI thread running, and on two cores it took the processor from the threads
// that compose and play.
bool stepUntil(const std::function<bool()> &condition, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the action once on the first modal window of the kind that comes up (inside its own loop).
template<typename Dialog> void whenModal(std::function<void(Dialog *)> action)
{
    auto *poll = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(60000);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, deadline, action] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (deadline->hasExpired())
                poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        action(dialog);
    });
    poll->start(10);
}

// Answers the message boxes as the user would: "Да" to the deletion question, the first button to the
// rest; keeps every text.
class BoxAnswers : public QObject
{
public:
    BoxAnswers()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { answer(); });
        m_poll.start(10);
    }
    QStringList texts;

private:
    void answer()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<CDialogMessage *>(window);
            if (!box || !box->isVisible() || box->property("kvAnswered").toBool())
                continue;
            box->setProperty("kvAnswered", true);
            const QString text = box->textLabel()->text();
            texts << text;
            int chosen = 0;
            for (int index = 3; index >= 1; --index) {
                if (box->button(index))
                    chosen = index;
            }
            if (text.startsWith(QStringLiteral("Вы уверены")) && box->button(2))
                chosen = 2;
            box->done(chosen);
        }
    }
    QTimer m_poll;
};

CButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (CButton *button : parent->findChildren<CButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// A click through the window, as the X server delivers it: the widget under the pointer takes it.
void clickAt(QWidget *widget, const QPoint &at)
{
    QWidget *top = widget->window();
    const QPoint inWindow = widget->mapTo(top, at);
    QTest::mouseMove(top->windowHandle(), inWindow);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
}

double probedSeconds(const QString &path)
{
    return QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-show_format"}))
        .object()
        .value("format")
        .toObject()
        .value("duration")
        .toString()
        .toDouble();
}

double psnr(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size())
        return 0.0;
    double squares = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = qRed(p[x]) - qRed(q[x]);
            const int dg = qGreen(p[x]) - qGreen(q[x]);
            const int db = qBlue(p[x]) - qBlue(q[x]);
            squares += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = squares / (3.0 * a.width() * a.height());
    return mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Each step's time, printed at the end as the run's figures.
class StepTimes
{
public:
    void start(const char *name)
    {
        std::cout << "[ step     ] " << name << std::endl;
        m_name = name;
        m_timer.start();
    }
    void end() { m_lines << QStringLiteral("%1 %2 ms").arg(QLatin1String(m_name)).arg(m_timer.elapsed()); }
    QString text() const { return m_lines.join(QStringLiteral(", ")); }

private:
    const char *m_name = "";
    QElapsedTimer m_timer;
    QStringList m_lines;
};

class EditorWalkOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
        ASSERT_TRUE(windowManager.failure().isEmpty()) << windowManager.failure().toStdString();
        ASSERT_TRUE(pulse.start()) << "the sound server of the case did not start";
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir().mkpath(mediaFolder()) && QDir().mkpath(outFolder()) && QDir().mkpath(importFolder()));
        ASSERT_TRUE(walkmedia::write(mediaFolder())) << "the ffmpeg program could not make the media";
        const QByteArray phone = kvtest::ffprobeJson(media("phone.mp4"), {"-show_streams", "-select_streams", "v"});
        ASSERT_TRUE(phone.contains("\"rotation\"")) << "the phone clip carries its rotation";
    }

    QString mediaFolder() const { return work.filePath(QStringLiteral("media")); }
    QString outFolder() const { return work.filePath(QStringLiteral("out")); }
    QString importFolder() const { return work.filePath(QStringLiteral("imported")); }
    QString media(const QString &name) const { return mediaFolder() + QLatin1Char('/') + name; }

    QStringList userFiles() const { return walkmedia::files(mediaFolder()); }

    // The start-up's steps, on this process's application object.
    void startEditor()
    {
        Application *application = Application::instance();
        settings = new SettingsProvider(CApplicaiton::dataFilePath(ProductSettings::settingsFileName()),
                                        QSettings::IniFormat, application);
        application->setSettings(settings);
        application->useShellTools();
        application->systemTools();
        ASSERT_NE(Ui::instance(), nullptr) << "the tools were made before the start-up asked for the shell's";
        ASSERT_TRUE(application->init());
        application->openLastDocument();
        ASSERT_TRUE(stepUntil([&] { return application->currentDocument() != nullptr; }, 30000));
        window = qobject_cast<MainWindow *>(Ui::instance()->mainWindow());
        ASSERT_NE(window, nullptr);
        if (!window->isVisible())
            window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(stepUntil([&] { return QApplication::activeWindow() == window; }, 10000));
    }

    Document *project() const { return Application::instance()->currentDocument(); }

    // The project's clips of one kind in position order.
    QList<DocClipPtr> clipsOf(Enums::ClipType type) const
    {
        QList<DocClipPtr> found;
        for (const DocClipPtr &clip : project()->clips()) {
            if (clip->type() == type)
                found << clip;
        }
        std::sort(found.begin(), found.end(),
                  [](const DocClipPtr &a, const DocClipPtr &b) { return a->clipPos() < b->clipPos(); });
        return found;
    }

    QList<DocClipPtr> scenes() const
    {
        QList<DocClipPtr> found = clipsOf(Enums::VideoClip) + clipsOf(Enums::PhotoClip);
        std::sort(found.begin(), found.end(),
                  [](const DocClipPtr &a, const DocClipPtr &b) { return a->clipPos() < b->clipPos(); });
        return found;
    }

    QString fileOf(const DocClipPtr &clip) const
    {
        MediaLibraryModel *library = project()->libraryModel();
        for (int row = 0; row < library->rowCount(); ++row) {
            const MediaLibraryItem &item = library->itemAt(row);
            if (item.uuid == clip->libUuid())
                return item.file.fileName();
        }
        return QString();
    }

    SimpleTimelineClipWidget *tileOf(const DocClipPtr &clip) const
    {
        for (SimpleTimelineClipWidget *tile : window->findChildren<SimpleTimelineClipWidget *>()) {
            if (tile->clip() && tile->clip()->uuid() == clip->uuid() && tile->isVisible())
                return tile;
        }
        return nullptr;
    }

    // Selects the scene's tile with a click and opens a page of the panel with its toolbar button.
    void openPage(const DocClipPtr &scene, UiEnums::Page page)
    {
        SimpleTimelineClipWidget *tile = tileOf(scene);
        ASSERT_NE(tile, nullptr) << fileOf(scene).toStdString();
        clickAt(tile, QPoint(tile->width() / 2, tile->height() / 3));
        ASSERT_TRUE(stepUntil([&] { return window->currentClip() == scene; }, 10000))
            << fileOf(scene).toStdString() << " clicked, "
            << (window->currentClip() ? fileOf(window->currentClip()).toStdString() : std::string("nothing"))
            << " current, on page " << int(window->currentPage());
        CButton *button = partsOf(window).pageButton(page);
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << int(page);
        kvtest::userClick(button);
        ASSERT_TRUE(stepUntil([&] { return window->currentPage() == page; }, 10000)) << int(page);
        ASSERT_TRUE(stepUntil([&] { return partsOf(window).clipProperties()->clip() == scene; }, 10000));
    }

    PropertyEditor *editorOf(const QString &property) const
    {
        return partsOf(window).clipProperties()->editors(property).value(0);
    }

    kvtest::X11WindowManager windowManager;
    kvtest::PrivatePulseServer pulse;
    QTemporaryDir work;
    SettingsProvider *settings = nullptr;
    QPointer<MainWindow> window;
    StepTimes times;
};

TEST_F(EditorWalkOnX11, ANewUsersFilmFromFilesToExportAndBackAfterARestartAndAPackage)
{
    // The file dialogs as Qt draws them, whatever the desktop would offer.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    // 1. The first start: an empty project.
    times.start("start");
    startEditor();
    ASSERT_FALSE(HasFatalFailure());
    times.end();
    Document *film = project();
    EXPECT_TRUE(film->clips().isEmpty()) << "a new user starts with an empty project";
    MediaLibraryWidget *library = partsOf(window).library();
    EXPECT_EQ(library->proxyModel()->rowCount(), 0) << "and an empty library";

    // 2. Files added through the library's file dialog, named as a user types them.
    times.start("add files");
    CButton *addFiles = buttonWithText(library, QStringLiteral("Добавить файлы"));
    ASSERT_NE(addFiles, nullptr);
    const QStringList files = userFiles();
    whenModal<QFileDialog>([&files](QFileDialog *dialog) {
        dialog->setDirectory(QFileInfo(files.first()).absolutePath());
        QStringList quoted;
        for (const QString &file : files)
            quoted << QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"');
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(quoted.join(QLatin1Char(' ')));
        static_cast<QDialog *>(dialog)->accept();
    });
    kvtest::userClick(addFiles);
    ASSERT_TRUE(stepUntil([&] { return library->proxyModel()->rowCount() == files.size(); }, 60000))
        << library->proxyModel()->rowCount() << " of " << files.size() << " files in the library";
    times.end();

    // 3. Each placed on the storyboard with a double click on its tile in the library, in the order
    // of the film; the music goes to the sound row.
    times.start("place");
    MediaLibraryView *view = library->view();
    MediaLibraryProxyModel *proxy = library->proxyModel();
    for (int placed = 0; placed < files.size(); ++placed) {
        const QString file = files.at(placed);
        QModelIndex index;
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex at = proxy->index(row, 0);
            if (QFileInfo(at.data(MediaLibraryModel::FilePathRole).toString()).fileName() == QFileInfo(file).fileName())
                index = at;
        }
        ASSERT_TRUE(index.isValid()) << file.toStdString();
        view->scrollTo(index);
        QCoreApplication::processEvents();
        const int before = film->clips().size();
        doubleClick(view, index);
        ASSERT_TRUE(stepUntil([&] { return film->clips().size() > before; }, 60000)) << file.toStdString();
    }
    const QList<DocClipPtr> placedScenes = scenes();
    ASSERT_EQ(placedScenes.size(), 4);
    QStringList order;
    for (const DocClipPtr &scene : placedScenes)
        order << fileOf(scene);
    EXPECT_EQ(order, (QStringList{"flash.mp4", "phone.mp4", "vfr.mp4", "photo.png"}));
    ASSERT_EQ(clipsOf(Enums::AudioClip).size(), 1);
    const DocClipPtr music = clipsOf(Enums::AudioClip).first();
    EXPECT_EQ(fileOf(music), QStringLiteral("beep.wav"));
    EXPECT_EQ(music->clipPos(), Time(0)) << "the music starts with the film";
    const DocClipPtr flash = placedScenes.at(0);
    const DocClipPtr phone = placedScenes.at(1);
    const DocClipPtr vfr = placedScenes.at(2);
    const DocClipPtr photo = placedScenes.at(3);
    EXPECT_NEAR(flash->clipDuration().toMsecs(), probedSeconds(flashbeep::videoPath(mediaFolder())) * 1000, 34);
    const double vfrSeconds = probedSeconds(media("vfr.mp4"));
    const Time vfrLength = vfr->clipDuration();
    EXPECT_NEAR(vfrLength.toMsecs(), vfrSeconds * 1000, 100) << "the variable-rate video is as long as ffprobe says";
    times.end();

    // 4. A transition from the edge's menu, between the flashing video and the phone clip.
    times.start("edits");
    {
        SimpleTimelineClipWidget *tile = tileOf(flash);
        ASSERT_NE(tile, nullptr);
        auto *edge = qobject_cast<SimpleTimelineTransitionButton *>(tile->transitionButton());
        ASSERT_TRUE(edge);
        if (!edge->isVisible())
            clickAt(tile, QPoint(tile->width() / 2, tile->height() / 3));
        ASSERT_TRUE(stepUntil([&] { return edge->isVisible(); }, 10000));
        // The edge's button fades in under the pointer and takes clicks once it is whole.
        QTest::mouseMove(window->windowHandle(), edge->mapTo(window, edge->rect().center()));
        ASSERT_TRUE(stepUntil([&] { return !edge->testAttribute(Qt::WA_TransparentForMouseEvents); }, 10000));
        clickAt(edge, edge->rect().center());
        TransitionPopup *menu = TransitionPopup::instance();
        ASSERT_TRUE(stepUntil([&] { return menu->isVisible(); }, 10000));
        MediaLibraryModel *transitions = Application::instance()->modelByClipType(Enums::TransitionClip);
        CButton *choice = nullptr;
        for (int row = 0; row < transitions->rowCount() && !choice; ++row) {
            const QString uuid = transitions->itemAt(row).uuid;
            CButton *item = menu->itemButton(uuid);
            if (uuid != NoTransition && uuid != RandomTransition && item && item->isVisible())
                choice = item;
        }
        ASSERT_NE(choice, nullptr) << "a transition shown at the menu's top level";
        clickAt(choice, choice->rect().center());
        ASSERT_TRUE(stepUntil([&] { return clipsOf(Enums::TransitionClip).size() == 1; }, 10000))
            << "menu " << menu->isVisible() << " choice checked " << choice->isChecked() << " edge "
            << edge->transition().toStdString() << " clips " << film->clips().size();
        stepUntil([&] { return !menu->isVisible(); }, 2000);
    }

    // 5. A title with the animated preset over the photo: the preset chosen, then the text typed.
    openPage(photo, UiEnums::Prop_Text);
    ASSERT_FALSE(HasFatalFailure());
    {
        PrivateTextPage *page = partsOf(window).clipProperties()->textPage();
        auto *presets = qobject_cast<QAbstractItemView *>(page->editor(PK::TextPreset)->editorWidget());
        ASSERT_TRUE(presets);
        const QModelIndex adventure = qobject_cast<MediaLibraryModel *>(presets->model())->indexByUuid(AdventureTitle);
        ASSERT_TRUE(adventure.isValid());
        presets->scrollTo(adventure);
        QTest::mouseClick(presets->viewport(), Qt::LeftButton, Qt::NoModifier, presets->visualRect(adventure).center());
        auto *text = qobject_cast<QPlainTextEdit *>(page->editor(PK::Html)->editorWidget());
        ASSERT_TRUE(text);
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("Hello"));
        ASSERT_TRUE(stepUntil([&] { return clipsOf(Enums::TextClip).size() == 1; }, 10000));
        EXPECT_EQ(clipsOf(Enums::TextClip).first()->libUuid(), AdventureTitle);
    }

    // 6. The black-and-white filter on the variable-rate video.
    openPage(vfr, UiEnums::Prop_Filters);
    ASSERT_FALSE(HasFatalFailure());
    {
        auto *page = partsOf(window).clipProperties()->findChild<PrivateEffectsPage *>();
        ASSERT_TRUE(page);
        QAbstractItemView *filters = page->view();
        QModelIndex blackAndWhite;
        for (int row = 0; row < page->proxy()->rowCount(); ++row) {
            const QModelIndex at = page->proxy()->index(row, 0);
            if (at.data(MediaLibraryModel::UuidRole).toString() == BlackAndWhite)
                blackAndWhite = at;
        }
        ASSERT_TRUE(blackAndWhite.isValid());
        filters->scrollTo(blackAndWhite);
        QTest::mouseClick(filters->viewport(), Qt::LeftButton, Qt::NoModifier,
                          filters->visualRect(blackAndWhite).center());
        ASSERT_TRUE(stepUntil([&] { return vfr->property(PK::VideoEffects).toStringList().size() == 1; }, 10000));
    }

    // 7. The phone clip cropped to fill the frame.
    openPage(phone, UiEnums::Prop_Crop);
    ASSERT_FALSE(HasFatalFailure());
    {
        auto *strategy = qobject_cast<FrameScaleStrategyEditor *>(editorOf(PK::FrameScaleStrategy)->editorWidget());
        ASSERT_TRUE(strategy);
        kvtest::userClick(strategy->cropButton());
        ASSERT_TRUE(
            stepUntil([&] { return phone->property(PK::FrameScaleStrategy).toInt() == int(Enums::Crop); }, 10000));
        EXPECT_FALSE(phone->property(PK::CropRect).toRectF().isEmpty());
    }

    // 8. The variable-rate video twice as fast: its scene lasts half as long, within a frame.
    openPage(vfr, UiEnums::Prop_General);
    ASSERT_FALSE(HasFatalFailure());
    editorOf(PK::Speed)->setValue(2.0);
    const auto halved = [&] { return std::abs(vfr->clipDuration().toMsecs() - vfrLength.toMsecs() / 2) <= 34; };
    ASSERT_TRUE(stepUntil(halved, 10000)) << vfr->clipDuration().toMsecs() << " ms of " << vfrLength.toMsecs();
    times.end();

    // 9. Undo takes the speed back, redo brings it again.
    times.start("undo redo");
    kvtest::userClick(partsOf(window).undoButton());
    EXPECT_TRUE(stepUntil([&] { return vfr->clipDuration() == vfrLength; }, 10000)) << "undone";
    ASSERT_TRUE(stepUntil([&] { return partsOf(window).redoButton()->isEnabled(); }, 10000));
    kvtest::userClick(partsOf(window).redoButton());
    EXPECT_TRUE(stepUntil(halved, 10000)) << "redone";
    EXPECT_DOUBLE_EQ(vfr->property(PK::Speed).toDouble(), 2.0);
    times.end();

    // 10. Three seconds played from the start: the frames the page paints, the sound the sink's monitor
    // hears, each flash against its beep.
    times.start("play");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(stepUntil([&] { return (int(window->currentPage()) & UiEnums::Prop_Mask) == 0; }, 10000))
        << "Escape leaves the panel";
    Player *player = window->player();
    playercore *core = player->playerCore().data();
    player->setCurrentPosition(Time(0));
    ASSERT_TRUE(stepUntil(
        [&] {
            const std::shared_ptr<QImage> front = core->mediaProcessor()->frontFrame();
            const bool shown = front && !front->isNull();
            core->mediaProcessor()->releaseFrontFrame();
            return shown;
        },
        30000))
        << "the first picture";
    flashbeep::MonitorRecording monitor;
    ASSERT_TRUE(monitor.start());
    flashbeep::PaintLog log(player->renderContainer()->videoRender(), core);
    log.recording = true;
    kvtest::userClick(player->playButton());
    ASSERT_TRUE(stepUntil([&] { return player->currentPosition() >= Time::fromMsecs(PlayedMs); }, 30000))
        << "playback reached " << player->currentPosition().toMsecs() << " ms";
    kvtest::userClick(player->playButton());
    log.recording = false;
    stepUntil([] { return false; }, 300); // the sink plays what was queued before the pause
    monitor.stop();
    EXPECT_TRUE(stepUntil([&] { return player->state() == Player::Paused; }, 5000));
    std::vector<qint64> presented;
    for (const flashbeep::PaintLog::Paint &paint : log.paints) {
        if (paint.presented >= 0 && (presented.empty() || presented.back() != paint.presented))
            presented.push_back(paint.presented);
    }
    // At least ten frames a second painted, in order.
    EXPECT_GE(presented.size(), size_t(PlayedMs / 100)) << "frames shown";
    for (size_t i = 1; i < presented.size(); ++i)
        EXPECT_GT(presented[i], presented[i - 1]);
    const std::vector<qint64> beeps = monitor.beepOnsetsNs();
    EXPECT_GE(beeps.size(), size_t(PlayedMs / 1000)) << "the music reached the sink";
    std::vector<double> offsets;
    for (int k = 0; k < PlayedMs / 1000 && !beeps.empty(); ++k) {
        const qint64 cue = k * flashbeep::TicksPerSecond + flashbeep::TicksPerSecond / 2;
        const auto flashPaint = std::find_if(log.paints.begin() + (log.paints.empty() ? 0 : 1), log.paints.end(),
                                             [cue](const flashbeep::PaintLog::Paint &p) {
                                                 return p.white && p.presented >= cue - flashbeep::Period / 2;
                                             });
        if (flashPaint == log.paints.end()) {
            ADD_FAILURE() << "the flash at " << k << ".5 s was never painted";
            continue;
        }
        const double cueNs = double(flashPaint->wallNs) - double(flashPaint->clockBefore - cue) * 100.0;
        const qint64 beep = *std::min_element(beeps.begin(), beeps.end(), [cueNs](qint64 a, qint64 b) {
            return std::abs(double(a) - cueNs) < std::abs(double(b) - cueNs);
        });
        // The flash can be seen once the window holding it went to the X server, not when its paint
        // began.
        if (flashPaint->shownNs == 0) {
            ADD_FAILURE() << "the flash at " << k << ".5 s never went to the X server";
            continue;
        }
        offsets.push_back((flashPaint->shownNs - beep) / 1e6);
        // Where the offset comes from: the paint's lateness within its frame by the clock, a frame of
        // the flash passed over, the clock against what the monitor heard, the window's hand-over.
        std::cout << "[ flash    ] " << k << ".5 s: shown minus beep " << offsets.back() << " ms; painted "
                  << (flashPaint->clockBefore - flashPaint->presented) / 1e4 << " ms into a frame "
                  << (flashPaint->presented - cue) / 1e4 << " ms past the cue; clock at the cue minus beep "
                  << (cueNs - beep) / 1e6 << " ms; shown " << (flashPaint->shownNs - flashPaint->wallNs) / 1e6
                  << " ms after the paint began" << std::endl;
        EXPECT_LE(std::abs(offsets.back()), SyncToleranceMs) << "the flash at " << k << ".5 s against its beep";
    }
    times.end();
    QStringList offsetTexts;
    for (double offset : offsets)
        offsetTexts << QString::number(offset, 'f', 1);

    // 11. The film exported through the export dialog.
    times.start("export");
    const QString exported = outFolder() + QStringLiteral("/walk.mp4");
    bool resultShown = false;
    whenModal<ExportDialog>([this, &resultShown](ExportDialog *dialog) {
        dialog->fileNameEdit()->setText(QStringLiteral("walk"));
        dialog->folderEdit()->setPath(outFolder());
        dialog->resolutionCombo()->setCurrentData(ExportSize);
        kvtest::userClick(dialog->dialogButton(ExportDialog::ActionButton));
        resultShown = stepUntil([dialog] { return dialog->currentPage() == ExportDialog::ResultPage; }, 120000);
        dialog->close();
    });
    kvtest::userClick(partsOf(window).exportButton());
    ASSERT_TRUE(stepUntil([&] { return resultShown; }, 130000)) << "the export dialog showed no result";
    ASSERT_TRUE(QFileInfo::exists(exported));
    times.end();

    // 12. The film out as a package from the projects page, deleted, and back from the package: the
    // film that comes back is the one the rest of the walk looks at.
    times.start("package");
    const QStringList outline = kvtest::projectOutline(*film);
    const Time filmLength = film->graphicalDuration();
    kvtest::userClick(partsOf(window).myVideosButton());
    ASSERT_TRUE(stepUntil([&] { return window->currentPage() == UiEnums::MyVideos; }, 10000));
    MyVideosLibrary *projects = partsOf(window).myVideos();
    // The page's own commands, as its tile menu's entries call them.
    BoxAnswers boxes;
    const QString package = outFolder() + QStringLiteral("/walk.") + Application::projectFileSuffix();
    {
        MyVideosClipWidget *tile = projects->tileOf(film);
        ASSERT_NE(tile, nullptr);
        whenModal<ExportDocumentDialog>([this](ExportDocumentDialog *dialog) {
            dialog->fileNameEdit()->setText(QStringLiteral("walk"));
            dialog->folderEdit()->setPath(outFolder());
            kvtest::userClick(dialog->dialogButton(ExportDocumentDialog::ExportButton));
        });
        projects->exportProject(tile);
        ASSERT_TRUE(stepUntil([&] { return QFileInfo::exists(package) && !boxes.texts.isEmpty(); }, 60000));
        EXPECT_EQ(boxes.texts.value(0), QStringLiteral("Ваш проект был успешно экспортирован!"));
    }
    DocumentsStorage *storage = Application::instance()->documentsStorage();
    const auto listed = [storage](const QString &uuid) {
        for (Document *document : storage->documents()) {
            if (document->uuid() == uuid)
                return true;
        }
        return false;
    };
    {
        const QString filmUuid = film->uuid();
        MyVideosClipWidget *tile = projects->tileOf(film);
        ASSERT_NE(tile, nullptr);
        projects->deleteProject(tile);
        ASSERT_TRUE(stepUntil([&] { return !listed(filmUuid); }, 30000)) << "the film was not deleted";
        film = nullptr;
    }
    {
        whenModal<QFileDialog>([&package](QFileDialog *dialog) {
            dialog->setDirectory(QFileInfo(package).absolutePath());
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QFileInfo(package).fileName());
            static_cast<QDialog *>(dialog)->accept();
        });
        whenModal<ImportDocumentDialog>([this](ImportDocumentDialog *dialog) {
            dialog->importFolderEdit()->setPath(importFolder());
            kvtest::userClick(dialog->dialogButton(ImportDocumentDialog::ImportButton));
        });
        QSet<QString> known;
        for (Document *document : storage->documents())
            known << document->uuid();
        const auto imported = [&]() -> Document * {
            for (Document *document : storage->documents()) {
                if (!known.contains(document->uuid()))
                    return document;
            }
            return nullptr;
        };
        kvtest::userClick(projects->importButton());
        ASSERT_TRUE(stepUntil([&] { return imported() != nullptr; }, 60000)) << "the package was not imported";
        film = imported();
        MyVideosClipWidget *tile = projects->tileOf(film);
        ASSERT_NE(tile, nullptr);
        projects->openProject(tile);
        ASSERT_TRUE(stepUntil([&] { return project() == film; }, 30000)) << "the imported film did not open";
        EXPECT_EQ(kvtest::projectOutline(*film), outline) << "the film came back as it went out";
    }
    times.end();

    // 13. Quit: the window closes and the application's event loop ends.
    times.start("quit");
    const QString filmUuid = film->uuid();
    const QString filmTitle = film->title();
    window->close();
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    settings->sync();
    times.end();

    // 14. The file as ffprobe reads it: H.264 and AAC, the size chosen, the film's length within a frame.
    const QJsonObject probed = QJsonDocument::fromJson(kvtest::ffprobeJson(exported, {"-show_streams"})).object();
    QString videoCodec;
    QString audioCodec;
    QSize size;
    double videoSeconds = -1;
    QString frameRate;
    for (const QJsonValue &value : probed.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() == "video") {
            videoCodec = stream.value("codec_name").toString();
            size = QSize(stream.value("width").toInt(), stream.value("height").toInt());
            videoSeconds = stream.value("duration").toString().toDouble();
            frameRate = stream.value("r_frame_rate").toString();
        } else if (stream.value("codec_type").toString() == "audio") {
            audioCodec = stream.value("codec_name").toString();
        }
    }
    EXPECT_EQ(videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(size, ExportSize);
    ASSERT_EQ(frameRate, QStringLiteral("30/1"));
    EXPECT_NEAR(videoSeconds, filmLength.ticks() / 1e7, 1.0 / 30) << "the film's length within a frame";

    // 15. Five frames against the frames the engine composes for the project: the flash video, the
    // transition, the cropped phone clip, the fast filtered video, the photo under its title.
    const DocClipPtr transition = clipsOf(Enums::TransitionClip).value(0);
    ASSERT_TRUE(transition);
    const qint64 moments[] = {
        Time::fromMsecs(1000).ticks(),
        transition->clipPos().ticks() + transition->clipDuration().ticks() / 2,
        phone->clipPos().ticks() + phone->clipDuration().ticks() * 3 / 4,
        vfr->clipPos().ticks() + vfr->clipDuration().ticks() / 2,
        photo->clipPos().ticks() + photo->clipDuration().ticks() / 2,
    };
    QStringList psnrTexts;
    {
        kvtest::ComposedFrames composed(*film, ExportSize);
        ASSERT_TRUE(composed.isValid());
        for (const qint64 moment : moments) {
            const int index = int(moment / kvtest::ExportFramePeriodTicks);
            const QImage engine = composed.frame(index);
            const QImage decoded = kvtest::decodedFrame(exported, index, work.filePath(QStringLiteral("frame.png")));
            ASSERT_FALSE(engine.isNull()) << index;
            ASSERT_FALSE(decoded.isNull()) << index;
            const double decibels = psnr(engine, decoded);
            psnrTexts << QStringLiteral("%1: %2 dB").arg(index).arg(decibels, 0, 'f', 1);
            // The photo (the saturated colour bars of ffmpeg's testsrc) loses colour at its edges to the
            // file's half-resolution colour (4:2:0): the engine's own frame through a lossless 4:2:0
            // conversion alone is 30.3 dB from itself in full colour, its luma 46 dB. Its luma is held.
            EXPECT_GT(moment == moments[4] ? kvtest::lumaPsnr(engine, decoded) : decibels, 35.0) << "frame " << index;
        }
    }

    // 16. The next start (the editor built with test hooks, in the same folders) opens the film as it was.
    times.start("restart");
    {
        kvtest::EditorProcess editor;
        ASSERT_TRUE(editor.start({QStringLiteral("--kv-report-project"), QStringLiteral("--kv-quit-when-idle")}));
        const QString line = editor.waitForLine(QStringLiteral("project "), 90000);
        EXPECT_EQ(line, QStringLiteral("project %1 %2 %3 %4")
                            .arg(filmUuid)
                            .arg(outline.size())
                            .arg(filmLength.ticks())
                            .arg(filmTitle))
            << editor.errors().toStdString();
        QStringList clips;
        for (QString next = editor.waitForLine(QString(), 10000); !next.isEmpty() && next != "project end";
             next = editor.waitForLine(QString(), 10000)) {
            if (next.startsWith(QStringLiteral("clip ")))
                clips << next.mid(5);
        }
        EXPECT_EQ(clips, outline);
        // The child may have ended while its last lines were read.
        QProcess &child = editor.process();
        if (child.state() != QProcess::NotRunning)
            child.waitForFinished(60000);
        EXPECT_EQ(child.state(), QProcess::NotRunning);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << editor.errors().toStdString();
    }
    times.end();

    std::cout << "[ figures  ] steps: " << times.text().toStdString()
              << "; flash shown minus beep: " << offsetTexts.join(QStringLiteral(", ")).toStdString() << " ms; "
              << presented.size() << " frames presented in " << PlayedMs << " ms; PSNR "
              << psnrTexts.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// The same road walked by the editor's own executable (built with its test hooks) on this X server,
// as a child with its own event loop and start-up: its walk (tests/app/hooked/walksteps.h) adds the
// files through the file dialog, places them, edits, plays, exports through the export dialog, sends
// the film out as a package from the projects page, deletes it, imports it back and quits. What it
// leaves is read from outside: the exported file by ffprobe and the ffmpeg program against the frames
// the engine composes for the project on disk, and the project a second start reopens.
TEST_F(EditorWalkOnX11, TheEditorsOwnExecutableWalksTheRoadToAnExportAndAPackageAndQuits)
{
    // The children share this process's data folder (the first storage of the process names its root).
    Application::instance()->documentsStorage();
    QStringList reported; // the walk's lines, for the failure messages
    QString lastState;
    QString lastCurrent;
    {
        kvtest::EditorProcess editor;
        ASSERT_TRUE(
            editor.start({QStringLiteral("--kv-walk-step=all"), QStringLiteral("--kv-walk-media=") + mediaFolder()}));
        for (QString line = editor.waitForLine(QString(), 240000); !line.isEmpty();
             line = editor.waitForLine(QString(), 240000)) {
            reported << line;
            if (line.startsWith(QLatin1String("box ")) || line.startsWith(QLatin1String("step failed")))
                ADD_FAILURE() << line.toStdString();
            else if (line == QLatin1String("state") || line.startsWith(QLatin1String("state ")))
                lastState = line;
            else if (line.startsWith(QLatin1String("current ")))
                lastCurrent = line.mid(8);
        }
        // The editor quits as its walk ends, whatever the step took.
        QProcess &child = editor.process();
        if (child.state() != QProcess::NotRunning)
            child.waitForFinished(120000);
        EXPECT_EQ(child.state(), QProcess::NotRunning) << "the editor did not quit";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << editor.errors().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << editor.errors().toStdString();
    }
    ASSERT_TRUE(reported.contains(QStringLiteral("step done")))
        << reported.mid(reported.size() - 5).join(QStringLiteral(" / ")).toStdString();
    const QStringList outline = lastState.mid(QStringLiteral("state").size()).trimmed().split(QLatin1Char('|'));
    ASSERT_EQ(outline.size(), 8) << "five scenes, the music, the transition and the title: " << lastState.toStdString();

    // The next start reopens the film the walk imported last, as it was.
    kvtest::EditorProcess again;
    ASSERT_TRUE(again.start({QStringLiteral("--kv-report-project"), QStringLiteral("--kv-quit-when-idle")}));
    const QStringList project = again.waitForLine(QStringLiteral("project "), 90000).split(QLatin1Char(' '));
    ASSERT_GE(project.size(), 4) << again.errors().toStdString();
    EXPECT_EQ(project.at(1), lastCurrent);
    QStringList clips;
    for (QString next = again.waitForLine(QString(), 30000); !next.isEmpty() && next != "project end";
         next = again.waitForLine(QString(), 30000)) {
        if (next.startsWith(QStringLiteral("clip ")))
            clips << next.mid(5);
    }
    EXPECT_EQ(clips, outline);
    EXPECT_EQ(again.waitForExit(60000), 0) << again.errors().toStdString();
    const qint64 filmTicks = project.at(3).toLongLong();

    // The file: H.264 and AAC at the size chosen, 30 frames a second, the film's length within a frame.
    const QString exported = mediaFolder() + QStringLiteral("/exported/walk.mp4");
    const QJsonObject probed = QJsonDocument::fromJson(kvtest::ffprobeJson(exported, {"-show_streams"})).object();
    QStringList codecs;
    for (const QJsonValue &value : probed.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        codecs << stream.value("codec_name").toString();
        if (stream.value("codec_type").toString() != "video")
            continue;
        EXPECT_EQ(QSize(stream.value("width").toInt(), stream.value("height").toInt()), ExportSize);
        EXPECT_EQ(stream.value("r_frame_rate").toString(), QStringLiteral("30/1"));
        EXPECT_NEAR(stream.value("duration").toString().toDouble(), filmTicks / 1e7, 1.0 / 30);
    }
    EXPECT_EQ(codecs, QStringList({QStringLiteral("h264"), QStringLiteral("aac")}));

    // Two frames against the engine's for the project on disk: the flashing video and the cropped phone
    // clip. (The filtered video, the transition and the photo under its title are held by the walk
    // above, whose engine has the application's presets and fonts; this process has not started them.)
    const QString file =
        DocumentsStorage::storageRoot() + QLatin1Char('/') + lastCurrent + QStringLiteral("/document.json");
    DocumentSerializer serializer;
    std::unique_ptr<Document> film(serializer.loadMeta(file, nullptr));
    ASSERT_TRUE(film && serializer.load(film.get(), file)) << serializer.errorText().toStdString();
    kvtest::ComposedFrames composed(*film, ExportSize);
    ASSERT_TRUE(composed.isValid());
    QList<DocClipPtr> videos;
    for (const DocClipPtr &clip : film->clips()) {
        if (clip->type() == Enums::VideoClip)
            videos << clip;
    }
    std::sort(videos.begin(), videos.end(),
              [](const DocClipPtr &a, const DocClipPtr &b) { return a->clipPos() < b->clipPos(); });
    ASSERT_EQ(videos.size(), 3);
    const qint64 moments[] = {
        Time::fromMsecs(1000).ticks(),
        videos.at(1)->clipPos().ticks() + videos.at(1)->clipDuration().ticks() * 3 / 4,
    };
    for (const qint64 moment : moments) {
        const int index = int(moment / kvtest::ExportFramePeriodTicks);
        const QImage engine = composed.frame(index);
        const QImage decoded = kvtest::decodedFrame(exported, index, work.filePath(QStringLiteral("frame.png")));
        ASSERT_FALSE(engine.isNull() || decoded.isNull()) << index;
        EXPECT_GT(psnr(engine, decoded), 35.0) << "frame " << index;
    }
}

} // namespace editorwalk

#endif // KV_HAS_HOOKED_EDITOR
