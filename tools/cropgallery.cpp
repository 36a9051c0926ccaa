// Pictures of the crop page's editor and of the filters page as a user sees them, at pixel ratios 1
// and 1.5: the crop editor over the real player core's picture of a video (ffmpeg's test pattern,
// written by this tool) with a selection of the project's shape and the keep-proportions box, then
// the same clip turned a quarter and mirrored with a free selection, and the filters page with two
// filters applied, numbered in their order. The list is the library page's simple list.
//
//     cropgallery [folder]     writes crop-*.png and filters@*.png into the folder ("cropgallery")

#include "app/application.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "engine/playercore.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "pages/medialibraryview.h"
#include "properties/cropeditor.h"
#include "properties/irepositoryviews.h"
#include "properties/privateeffectspage.h"
#include "properties/propertyeditor.h"
#include "storage/effectrepository.h"
#include "tests/support/pausedpreviewplayer.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/themeinstaller.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The size serves both the generated pattern and the image size recorded for the library item, so
// the two agree.
constexpr int VideoWidth = 640;
constexpr int VideoHeight = 360;

// Tests the condition before waiting, so one that already holds returns at once. Between tests the
// event loop runs, which lets timers, paints and queued calls proceed. A condition that is always
// false makes this a plain wait, as main() uses it.
bool turnUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.hasExpired(timeoutMs))
            return false;
        // A new loop for each round, ended by its own timer after 10 ms: events are handled
        // without spinning the processor.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Writes one second of the pattern at 15 frames a second and returns once the program has ended,
// or false after a minute.
bool writeVideo(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=s=%1x%2:r=15:d=1").arg(VideoWidth).arg(VideoHeight), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The application's filters, with the project as the current one.
class GalleryHost : public IDocumentHost
{
public:
    // Installs itself as the global host and remembers the one before it, which the destructor
    // puts back so that the global pointer does not outlive this object.
    explicit GalleryHost(Document *document)
        : m_document(document)
        , m_previous(IDocumentHost::instance())
    {
        EffectRepository effects;
        m_effects.setRepository(&effects);
        IDocumentHost::setInstance(this);
    }
    ~GalleryHost() override { IDocumentHost::setInstance(m_previous); }
    Document *currentDocument() const override { return m_document; }
    void setCurrentDocument(Document *document) override { m_document = document; }
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        // The callback is never called and the connection is an empty one: the project stays the
        // same for the whole run.
        return QMetaObject::Connection();
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        // Filters are the one kind with a list here; callers get null for every other clip type.
        return type == Enums::EffectClip ? &m_effects : nullptr;
    }
    void setAutosaveSuspended(bool) override {}

private:
    Document *m_document;
    IDocumentHost *m_previous;
    // Mutable because modelByClipType() is const and yet hands out a pointer through which the
    // model can be changed.
    mutable MediaLibraryModel m_effects;
};

// The library page's simple list, as the shell hands it to the property pages.
class LibraryViews : public IRepositoryViews
{
public:
    // Registered for the object's lifetime; the destructor leaves no instance rather than
    // restoring an earlier one.
    LibraryViews() { IRepositoryViews::setInstance(this); }
    ~LibraryViews() override { IRepositoryViews::setInstance(nullptr); }
    QAbstractItemView *createView(QWidget *parent) override
    {
        auto *view = new MediaLibraryView(MediaLibraryView::SimpleList, parent);
        view->setContextMenuEnabled(false);
        view->setPlainMouseMove(false);
        view->setDeleteButtonsEnabled(false);
        view->setAllowEmptySelection(true);
        return view;
    }
    void retranslate(QAbstractItemView *view) override { retranslateLibraryView(view); }
    void applyStyle(QAbstractItemView *view) override { updateLibraryViewStyle(view); }
};

// The image has ratio times as many pixels, while the widget still paints in its own units: a
// 560x420 page at 1.5 gives 840x630 pixels. Parts the widget leaves unpainted stay black.
QImage pictureOf(QWidget &widget, double ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// Returns how many of the two files could not be written, for main() to add up. The ratio is
// printed in its shortest form, so the names end in "@1x.png" and "@1.5x.png".
int writeBoth(const QString &folder, const char *name, QWidget &widget)
{
    int failures = 0;
    for (double ratio : {1.0, 1.5}) {
        const QString file = QStringLiteral("%1/%2@%3x.png").arg(folder, QLatin1String(name)).arg(ratio);
        if (pictureOf(widget, ratio).save(file)) {
            std::printf("%s\n", qPrintable(file));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        }
    }
    return failures;
}

// A page on the main window's background, as in the editor.
void paintLikeThePanel(QWidget &widget)
{
    // Without this flag a child widget does not fill its background from the palette, and the
    // colour set below would not show.
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Cpalette::current()->color(2));
    widget.setPalette(palette);
}

// Takes a snapshot of the clip for the editor. It does not follow later edits, so main() builds a
// new one after changing a property. The id must belong to a clip of the document, as the pointer
// is used without a test.
CropEditor::Source sourceOf(Document &document, const QString &clipUuid)
{
    const DocClipPtr clip = document.clip(clipUuid);
    CropEditor::Source source;
    source.uuid = clipUuid;
    source.filePath = clip->filePath();
    source.imageSize = clip->imageSize();
    source.rotation = clip->rotation();
    source.clipType = clip->type();
    source.cropRect = clip->property(PropertyKeys::CropRect).toRectF();
    source.rotateFlip = clip->property(PropertyKeys::RotateFlip).value<ClipProperties::RotateFlipStruct>();
    source.aspectRatio = document.aspectRatio();
    return source;
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("cropgallery");
    QDir().mkpath(folder);
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    // Holds the settings file and the generated video, and is deleted with its contents at the end
    // of the run.
    QTemporaryDir scratch;
    SettingsProvider settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setAudioRenderDevice(QStringLiteral("kv_no_such_sink"));
    app.setSettings(&settings);
    core::instance().init();
    core::instance().detectCapabilities();

    const QString video = scratch.filePath(QStringLiteral("pattern.mp4"));
    if (!writeVideo(video)) {
        std::fprintf(stderr, "no video (is the ffmpeg program installed?)\n");
        return 1;
    }
    Document document(DocType::Pro, 16.0 / 9.0);
    // The host and the views are registered before any page is built, and outlive the pages, which
    // live in the inner blocks below.
    GalleryHost host(&document);
    LibraryViews views;
    MediaLibraryItem item;
    item.clipType = Enums::VideoClip;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(video);
    // The facts are entered by hand instead of imported: the duration matches the one second that
    // writeVideo() makes.
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(1000)));
    item.properties.insert(PropertyKeys::ImageSize, QSize(VideoWidth, VideoHeight));
    // The item has to be in the library before createClip() refers to it by its id.
    document.libraryModel()->mergeItems({item});
    const QString clip =
        document.createClip(Enums::VideoClip, document.mainVideoTrack(true), item.uuid, Time(0), Time::fromMsecs(1000));

    kvtest::PausedPreviewPlayer preview;
    preview.core = QSharedPointer<playercore>::create();
    preview.core->init();
    // The core is given the document before it is put into crop mode for a clip of that document.
    // The position, 500 ms, is the middle of the one-second clip.
    preview.core->onDocumentChanged(&document);
    preview.core->onAspectChanged(document.aspectRatio());
    preview.core->setCurrentPosition(Time::fromMsecs(500).ticks());
    preview.core->setMode(ZEPCore::ModeCrop, clip);

    int failures = 0;
    {
        // The crop page's lower part: the keep-proportions box, which the panel takes into its settings
        // column, above the crop rectangle's editor.
        QWidget page;
        paintLikeThePanel(page);
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(22, 22, 8, 0);
        auto *editor = new PropertyEditor(PropertyEditor::CropRect, PropertyKeys::CropRect, &page);
        // The cast is sound because the editor was created just above with the CropRect type.
        auto *crop = static_cast<CropEditor *>(editor->editorWidget());
        layout->addWidget(crop->keepProportionsButton());
        layout->addWidget(editor, 1);
        page.resize(560, 420);
        page.show();

        // Equal fractions for width and height keep the project's shape: 0.6 of 640x360 is
        // 384x216, again 16:9.
        document.setClipProperty(clip, PropertyKeys::CropRect, QRectF(0.2, 0.2, 0.6, 0.6), Enums::DontMerge);
        crop->setSource(sourceOf(document, clip));
        // Polls until the core has a picture in the size the editor shows it. After 30 seconds a
        // message is printed and the page is drawn anyway, without counting as a failure.
        if (!turnUntil([&] { return !preview.core->focusedClipFrame(crop->workingRect().size().toSize()).isNull(); },
                       30000))
            std::fprintf(stderr, "no crop picture from the player core\n");
        crop->repaint();
        failures += writeBoth(folder, "crop-proportions", page);

        ClipProperties::RotateFlipStruct turned;
        turned.angle = 90;
        turned.hFlip = true;
        document.setClipProperty(clip, PropertyKeys::RotateFlip, QVariant::fromValue(turned), Enums::DontMerge);
        // Width and height fractions differ here, so the selection no longer has the picture's
        // shape.
        document.setClipProperty(clip, PropertyKeys::CropRect, QRectF(0.1, 0.3, 0.5, 0.6), Enums::DontMerge);
        preview.core->invalidate();
        // Taken before the new source is set, as the reference for the wait below: the first grab
        // that differs from it shows that the editor has changed.
        const QImage before = crop->grab().toImage();
        crop->setSource(sourceOf(document, clip));
        turnUntil([&] { return crop->grab().toImage() != before; }, 30000);
        // The first change need not be the last one, so another half second passes before the page
        // is drawn.
        turnUntil([] { return false; }, 500);
        failures += writeBoth(folder, "crop-turned", page);
    }
    {
        PrivateEffectsPage page;
        paintLikeThePanel(page);
        page.resize(560, 560);
        page.retranslate();
        page.applyStyle();
        page.show();
        page.setClip(&document, document.clip(clip));
        QAbstractItemView *list = page.view();
        // Emits the view's own signal for the row with this id, so the page reacts as it does to a
        // user's click. An id that is not in the list does nothing.
        const auto clickFilter = [&](const QString &filter) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                if (index.data(MediaLibraryModel::UuidRole).toString() == filter)
                    emit list->clicked(index);
            }
        };
        // The order of these two calls decides the numbers the picture shows on the filters.
        clickFilter(QStringLiteral("{16F3B270-7C5E-40FD-854C-97C6015967DC}")); // Sepia
        clickFilter(QStringLiteral("{149D3B60-FAD2-426D-9543-0096DF5C5FD5}")); // Black & White
        turnUntil([] { return false; }, 300);
        failures += writeBoth(folder, "filters", page);
    }
    // Lets go of the player core while the document, the host and the settings it worked with
    // still exist.
    preview.core.reset();
    return failures == 0 ? 0 : 1;
}
