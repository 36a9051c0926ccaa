// mainwindowgallery: pictures of the editor's whole window on each of its pages, over a project of
// media made with the ffmpeg program (three videos, three photos, a song in the library; eight scenes,
// a title over the first, a transition between the first two, a filter on the second, the first framed
// by hand), on screens of 1366x768 and 1920x1080 device pixels at device pixel ratios 1 and 1.5 (the
// window takes the screen's logical size, or its minimum when that is larger):
//
//     build/tools/mainwindowgallery [folder]      (default: mainwindowgallery)
//
// Writes "<page>-<screen>@<ratio>x.png" into the folder. Each ratio runs in a process of its own (the
// ratio is the Qt scale factor, fixed when the application starts), over a data folder of its own.
// Runs on any Qt platform (offscreen works).

#include "app/application.h"
#include "app/ui/mainwindow.h"
#include "app/ui/ui.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "library/medialibrarymodel.h"
#include "pages/player.h"
#include "properties/clippropertieswidget.h"
#include "properties/privateeffectspage.h"
#include "properties/privatetextpage.h"
#include "properties/propertyeditor.h"
#include "timeline/cliporderqueries.h"
#include "timeline/simpletimelineeditor.h"
#include "tools/galleryratios.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialogmessage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                       QStringLiteral("error"), QStringLiteral("-y")} +
                                               arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

QStringList makeMedia(const QString &folder)
{
    struct Source
    {
        const char *name;
        QStringList arguments;
    };
    const QList<Source> sources = {
        {"Прогулка.mp4",
         {"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=6", "-f", "lavfi", "-i", "sine=f=440:d=6", "-c:v", "libx264",
          "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"Море.mp4",
         {"-f", "lavfi", "-i", "mandelbrot=s=1280x720:r=25", "-t", "5", "-c:v", "libx264", "-preset", "ultrafast",
          "-pix_fmt", "yuv420p"}},
        {"Дорога.mp4",
         {"-f", "lavfi", "-i", "smptehdbars=s=1280x720:r=25:d=4", "-f", "lavfi", "-i", "sine=f=660:d=4", "-c:v",
          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"Закат.png", {"-f", "lavfi", "-i", "gradients=s=1280x720:seed=3:c0=0xf07020:c1=0x402080", "-frames:v", "1"}},
        {"Горы.jpg", {"-f", "lavfi", "-i", "cellauto=s=1280x720:rule=110:seed=5", "-frames:v", "1"}},
        {"Цветы.png", {"-f", "lavfi", "-i", "rgbtestsrc=s=1280x720", "-frames:v", "1"}},
        {"Песня.mp3", {"-f", "lavfi", "-i", "sine=f=330:d=20", "-c:a", "libmp3lame"}},
    };
    QStringList paths;
    for (const Source &source : sources) {
        const QString path = QDir(folder).filePath(QString::fromUtf8(source.name));
        if (!runFfmpeg(source.arguments + QStringList{path}))
            return {};
        paths << path;
    }
    return paths;
}

// Notices the run raises (the silent mode without a sound server, for one) would wait for a click:
// each is printed and closed.
class NoticeCloser : public QObject
{
public:
    NoticeCloser()
    {
        connect(&m_poll, &QTimer::timeout, this, [] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<CDialogMessage *>(window);
                if (!box || !box->isVisible())
                    continue;
                std::fprintf(stderr, "notice: %s\n", qPrintable(box->textLabel()->text()));
                box->done(0);
            }
        });
        m_poll.start(50);
    }

private:
    QTimer m_poll;
};

// Lets thumbnails and the player's frames arrive.
void settle(int ms = 1500)
{
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        core::instance().thumbGenerator()->waitUntilIdle(200);
    } while (waited.elapsed() < ms);
    QCoreApplication::processEvents();
}

void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

QString itemOf(Document *document, const QString &path)
{
    MediaLibraryModel *model = document->libraryModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->itemAt(row).file.absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            return model->itemAt(row).uuid;
    }
    return QString();
}

// Eight scenes (videos and photos in turn) and the song under them, a transition on the first edge.
bool buildTimeline(Document *document, const QStringList &media)
{
    ClipOrderQueries queries;
    queries.setDocument(document);
    SimpleTimelineEditor editor;
    editor.setClipOrder(&queries);
    editor.setDocument(document);
    const QString main = document->mainVideoTrack(true);
    const int order[] = {0, 3, 1, 4, 2, 5, 0, 3};
    for (int i = 0; i < 8; ++i) {
        const QString item = itemOf(document, media.at(order[i]));
        if (item.isEmpty())
            return false;
        const Enums::ClipType type = order[i] < 3 ? Enums::VideoClip : Enums::PhotoClip;
        editor.addScene(main, type, item, Time::fromMsecs(4000), i);
    }
    editor.addScene(document->mainAudioTrack(true), Enums::AudioClip, itemOf(document, media.at(6)),
                    Time::fromMsecs(20000), 0);
    const QStringList scenes = document->clipsOfTrackByPos(main);
    if (scenes.size() != 8)
        return false;
    MediaLibraryModel *transitions = IDocumentHost::instance()->modelByClipType(Enums::TransitionClip);
    if (!transitions || transitions->rowCount() < 3)
        return false;
    // A real transition: not "None" or "Random", which lead the list.
    editor.setTransition(scenes.at(0), transitions->itemAt(transitions->rowCount() / 2).uuid);
    return true;
}

int writePicture(const QString &folder, const QString &name, QWidget *window)
{
    settle(800);
    return galleryratios::writePicture(folder, name, *window);
}

int drawAtRatio(int argc, char **argv, const QString &folder, const QString &ratio)
{
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", ratio.toLatin1());
    Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    app.useShellTools();
    NoticeCloser notices;
    SettingsProvider settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    app.setSettings(&settings);
    if (!app.init()) {
        std::fprintf(stderr, "the editor did not start\n");
        return 1;
    }
    app.openLastDocument();
    Document *document = app.currentDocument();
    auto *window = qobject_cast<MainWindow *>(Ui::instance()->mainWindow());
    if (!document || !window) {
        std::fprintf(stderr, "no project or no main window\n");
        return 1;
    }
    const QStringList media = makeMedia(scratch.path());
    if (media.isEmpty()) {
        std::fprintf(stderr, "no media (is the ffmpeg program installed?)\n");
        return 1;
    }
    window->show();
    document->libraryModel()->addFiles(media);
    if (!buildTimeline(document, media)) {
        std::fprintf(stderr, "cannot build the timeline\n");
        return 1;
    }
    const QStringList scenes = document->clipsOfTrackByPos(document->mainVideoTrack(false));
    settle();

    // A title over the first scene and a filter on the second, as a user makes them in the panel.
    window->setCurrentClip(document->clip(scenes.at(0)));
    window->setPage(UiEnums::Prop_Text);
    settle(300);
    ClipPropertiesWidget *panel = window->findChild<ClipPropertiesWidget *>(QStringLiteral("clipProperties"));
    panel->textPage()
        ->editor(PropertyKeys::TextPreset)
        ->setValue(QStringLiteral("{443A2A1F-F836-4EE8-BF3D-85B0A264E1D8}"));
    typeInto(qobject_cast<QPlainTextEdit *>(panel->textPage()->editor(PropertyKeys::Html)->editorWidget()),
             QStringLiteral("Летний отпуск"));
    window->setCurrentClip(document->clip(scenes.at(1)));
    window->setPage(UiEnums::Prop_Filters);
    settle(300);
    if (auto *filters = panel->findChild<PrivateEffectsPage *>()) {
        QAbstractItemView *view = filters->view();
        if (view && view->model() && view->model()->rowCount() > 2)
            emit view->clicked(view->model()->index(2, 0));
    }
    // The first scene framed by hand, so that the crop page shows its picture with the selection.
    document->setClipProperty(scenes.at(0), PropertyKeys::FrameScaleStrategy, int(Enums::Crop), Enums::DontMerge);
    window->setCurrentClip(document->clip(scenes.at(0)));
    window->backToLibrary();
    settle();

    const double scale = ratio.toDouble();
    struct Page
    {
        const char *name;
        UiEnums::Page page;
    };
    const Page pages[] = {
        {"library", UiEnums::MediaLibrary}, {"colours", UiEnums::AddColor}, {"projects", UiEnums::MyVideos},
        {"general", UiEnums::Prop_General}, {"audio", UiEnums::Prop_Audio}, {"trim", UiEnums::Prop_Trim},
        {"crop", UiEnums::Prop_Crop},       {"text", UiEnums::Prop_Text},   {"filters", UiEnums::Prop_Filters}};
    int failures = 0;
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        window->setWindowState(Qt::WindowNoState);
        const QSize logical(qRound(screen.width() / scale), qRound(screen.height() / scale));
        window->resize(logical.expandedTo(window->minimumSizeHint()));
        for (const Page &page : pages) {
            window->setPage(page.page);
            const QString name = QStringLiteral("%1-%2x%3@%4x")
                                     .arg(QLatin1String(page.name))
                                     .arg(screen.width())
                                     .arg(screen.height())
                                     .arg(ratio);
            failures += writePicture(folder, name, window);
            window->backToLibrary();
        }
    }
    window->close();
    QCoreApplication::processEvents();
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    return galleryratios::drawAtEachRatio(argc, argv, QStringLiteral("mainwindowgallery"), drawAtRatio);
}
