// panelgallery: pictures of the clip properties panel as a user sees it, in the editor's theme, on
// real media made with the ffmpeg program: its five pages (general, audio, crop, text, filters) for a
// video scene with a title, a photo scene, a sound and the title clip itself, each at device pixel
// ratios 1 and 1.5:
//
//     build/tools/panelgallery [folder]      (default: panelgallery)
//
// Writes "<kind>@<ratio>x.png", the five pages one under another.
// Runs on any Qt platform (offscreen works).

#include "app/application.h"
#include "document/docclip.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/settingsprovider.h"
#include "document/uienums.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "pages/medialibraryview.h"
#include "properties/clippropertieswidget.h"
#include "properties/irepositoryviews.h"
#include "properties/privatetextpage.h"
#include "properties/propertyeditor.h"
#include "storage/effectrepository.h"
#include "storage/textpresetsrepository.h"
#include "widgets/themeinstaller.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace {

// Makes test media with ffmpeg, builds a document from it, and renders one properties panel for
// each clip, page and pixel ratio into PNG sheets. Project holds the document and the ids of its
// clips, while GalleryHost makes that document the current one and serves the title and filter
// libraries. Text typed into the panel gives the video scene its title, whose clip is the fourth
// subject. Each sheet then comes from setClip, and for each page setPage, settle and pictureOf,
// with column joining the shots. Settings, views, project and host are set up before the panel and
// outlive it.
bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    // With -nostdin ffmpeg does not read the terminal this tool runs in, and -y makes it overwrite
    // an existing output instead of asking.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                       QStringLiteral("error"), QStringLiteral("-y")} +
                                               arguments);
    // The wait lasts two minutes at most and also gives false when the program could not be
    // started. The exit code means something only after a normal exit, so the status is checked
    // first.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The library page's simple list, as the shell registers it.
class SimpleListViews : public IRepositoryViews
{
public:
    QAbstractItemView *createView(QWidget *parent) override
    {
        return new MediaLibraryView(MediaLibraryView::SimpleList, parent);
    }
    void retranslate(QAbstractItemView *) override {}
    void applyStyle(QAbstractItemView *) override {}
};

// The application as the project reaches it: the gallery's project is current and the title and
// filter libraries hold the shipped presets (the application fills its own only once the engine has started).
class GalleryHost : public IDocumentHost
{
public:
    explicit GalleryHost(Document *document)
        : m_document(document)
    {
        TextPresetsRepository presets(false);
        m_titles.setRepository(&presets);
        EffectRepository effects;
        m_effects.setRepository(&effects);
        // Read before setInstance replaces it: the destructor puts this host back, and
        // modelByClipType falls back on it.
        m_previous = IDocumentHost::instance();
        IDocumentHost::setInstance(this);
    }
    ~GalleryHost() override { IDocumentHost::setInstance(m_previous); }
    Document *currentDocument() const override { return m_document; }
    void setCurrentDocument(Document *document) override { m_document = document; }
    // The callback is dropped and the connection returned is an invalid one, so setCurrentDocument
    // on this host notifies nobody.
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        return QMetaObject::Connection();
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        // The method is const but the interface hands out a mutable model, hence the casts on the
        // two members held by value. The pointers are good only as long as this host lives.
        if (type == Enums::TextClip)
            return const_cast<MediaLibraryModel *>(&m_titles);
        if (type == Enums::EffectClip)
            return const_cast<MediaLibraryModel *>(&m_effects);
        return m_previous ? m_previous->modelByClipType(type) : nullptr;
    }
    void setAutosaveSuspended(bool) override {}

private:
    Document *m_document = nullptr;
    IDocumentHost *m_previous = nullptr;
    MediaLibraryModel m_titles;
    MediaLibraryModel m_effects;
};

// Fills in by hand what probing a file would find, so the seconds, the 1280x720 size and the sound
// flag have to agree with the ffmpeg arguments in Project.
MediaLibraryItem mediaItem(Enums::ClipType type, const QString &path, int seconds, bool sound)
{
    MediaLibraryItem item;
    item.clipType = type;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(path);
    // A photo passes 0 and gets no duration at all; the length of its scene is given to createClip
    // instead.
    if (seconds > 0)
        item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(seconds * 1000)));
    if (type != Enums::AudioClip)
        item.properties.insert(PropertyKeys::ImageSize, QSize(1280, 720));
    item.properties.insert(PropertyKeys::HasAudioSubtrack, sound);
    return item;
}

struct Project
{
    explicit Project(const QString &folder)
        : doc(DocType::Pro, 16.0 / 9.0)
    {
        const QString video = folder + QStringLiteral("/clip.mp4");
        const QString photo = folder + QStringLiteral("/photo.png");
        const QString sound = folder + QStringLiteral("/sound.m4a");
        // The chain stops at the first file that fails. The document is still built after that,
        // with items naming files that may not exist, so the caller has to check valid before
        // using it.
        valid = runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=8", "-f", "lavfi", "-i", "sine=f=440:d=8",
                           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", video}) &&
                runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:d=1", "-frames:v", "1", photo}) &&
                runFfmpeg({"-f", "lavfi", "-i", "sine=f=660:d=10", "-c:a", "aac", sound});
        const MediaLibraryItem videoItem = mediaItem(Enums::VideoClip, video, 8, true);
        const MediaLibraryItem photoItem = mediaItem(Enums::PhotoClip, photo, 0, false);
        const MediaLibraryItem soundItem = mediaItem(Enums::AudioClip, sound, 10, true);
        // The clips below name their media by uuid, so the items go into the library first.
        doc.libraryModel()->mergeItems({videoItem, photoItem, soundItem});
        const QString main = doc.mainVideoTrack(true);
        videoClip = doc.createClip(Enums::VideoClip, main, videoItem.uuid, Time(0), Time::fromMsecs(8000));
        // Starts where the video scene ends, so the main track runs from 0 to 8 s with the video
        // and from 8 to 13 s with the photo.
        photoClip =
            doc.createClip(Enums::PhotoClip, main, photoItem.uuid, Time::fromMsecs(8000), Time::fromMsecs(5000));
        audioClip = doc.createClip(Enums::AudioClip, doc.addTrack(Enums::AudioTrack, QString()), soundItem.uuid,
                                   Time(0), Time::fromMsecs(10000));
    }

    Document doc;
    QString videoClip;
    QString photoClip;
    QString audioClip;
    bool valid = false;
};

// Types the text as a user's keys do.
void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0 and the character travels only in the event's text, so letters of any
        // alphabet work without a key mapping. sendEvent delivers at once and does not take
        // ownership, which lets the events live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Handling one event can post others, such as a layout request followed by a repaint, hence
// several rounds. It does not sleep, so it gives no guarantee that work on a timer or another
// thread has finished.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QImage pictureOf(QWidget &widget, double ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // Lets the widget paint in its own coordinates and still fill the image: at ratio 1.5 a
    // 1000x560 widget covers 1500x840 pixels. Without it the widget would take only the top left
    // 1000x560.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// The pictures one under another, a gap between them.
QImage column(const QList<QImage> &pictures, double ratio)
{
    int width = 0;
    int height = 0;
    for (const QImage &picture : pictures) {
        width = qMax(width, picture.width());
        // The gap follows every picture, the last one too, and must equal the step of y below. At
        // ratio 1.5 it is 12 pixels, so five pictures of 840 make a sheet 4260 high.
        height += picture.height() + int(8 * ratio);
    }
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(90, 90, 90));
    QPainter painter(&sheet);
    int y = 0;
    for (QImage picture : pictures) {
        // A picture still marked 1.5 would be drawn at two thirds of its pixel size. The loop
        // variable is a copy, so the caller's list keeps its ratio.
        picture.setDevicePixelRatio(1.0);
        painter.drawImage(0, y, picture);
        y += picture.height() + int(8 * ratio);
    }
    return sheet;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this attribute while the application object is constructed, so it has to be set
    // before that.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    Application app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("panelgallery");
    QDir().mkpath(folder);
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    // Holds the settings file and the media, and is deleted with its contents on destruction.
    // Declared before the project, it outlasts the document that refers to those files.
    QTemporaryDir scratch;
    SettingsProvider settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    app.setSettings(&settings);
    SimpleListViews views;
    IRepositoryViews::setInstance(&views);

    Project project(scratch.path());
    if (!project.valid) {
        std::fprintf(stderr, "panelgallery: the ffmpeg program could not make the media\n");
        return 1;
    }
    GalleryHost host(&project.doc);
    int failures = 0;
    {
        // Lives in its own block so that it is destroyed before the views and settings are
        // withdrawn below, and before the host and document go.
        ClipPropertiesWidget panel;
        panel.rebind(&project.doc);
        panel.resize(1000, 560);
        panel.show();
        settle();

        // A title on the video scene, typed as a user types it.
        panel.setClip(project.doc.clip(project.videoClip));
        panel.setPage(UiEnums::Prop_Text);
        settle();
        auto *text = qobject_cast<QPlainTextEdit *>(panel.textPage()->editor(PropertyKeys::Html)->editorWidget());
        panel.textPage()
            ->editor(PropertyKeys::TextPreset)
            ->setValue(QStringLiteral("{443A2A1F-F836-4EE8-BF3D-85B0A264E1D8}"));
        typeInto(text, QStringLiteral("Летний отпуск"));
        panel.editors(PropertyKeys::Brightness).value(0)->setValue(35);
        settle();
        // Project creates no title clip; it comes from the edits above, so its id can be read only
        // after them.
        const QString title =
            project.doc.clip(project.videoClip)->property(PropertyKeys::TextEffects).toStringList().value(0);

        const struct
        {
            const char *name;
            QString clip;
        } kinds[] = {
            {"video", project.videoClip}, {"photo", project.photoClip}, {"audio", project.audioClip}, {"title", title}};
        const int pages[] = {UiEnums::Prop_General, UiEnums::Prop_Audio, UiEnums::Prop_Crop, UiEnums::Prop_Text,
                             UiEnums::Prop_Filters};
        for (double ratio : {1.0, 1.5}) {
            for (const auto &kind : kinds) {
                panel.setClip(project.doc.clip(kind.clip));
                QList<QImage> shots;
                for (int page : pages) {
                    panel.setPage(page);
                    // The page just chosen has to be laid out before it is rendered.
                    settle();
                    shots << pictureOf(panel, ratio);
                }
                const QString file = QStringLiteral("%1/%2@%3x.png").arg(folder, kind.name, QString::number(ratio));
                if (!column(shots, ratio).save(file)) {
                    std::fprintf(stderr, "panelgallery: could not write %s\n", qPrintable(file));
                    // A sheet that cannot be written does not stop the others; it only turns the
                    // exit code to 1.
                    ++failures;
                }
            }
        }
    }
    // Both registered objects are locals of main, so the global pointers to them are cleared
    // before they are destroyed.
    IRepositoryViews::setInstance(nullptr);
    app.setSettings(nullptr);
    return failures == 0 ? 0 : 1;
}
