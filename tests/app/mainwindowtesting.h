// Shared by the main window's cases: real media made once with the ffmpeg program and taken into a
// project's library by the real importer, a project current through a switching host, the editor's
// tools, a recording timeline page, and the window itself, shown offscreen. Header only.
#pragma once

#include "app/application.h"
#include "app/ui/mainwindow.h"
#include "app/ui/ui.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "foundation/propertykeys.h"
#include "library/medialibrarymodel.h"
#include "tests/app/apptesting.h"
#include "tests/app/mainwindowparts.h"
#include "tests/app/recordingtimeline.h"
#include "tests/support/mediafiles.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/switchingdocumenthost.h"
#include "uilib/capplicaiton.h"
#include "widgets/progressdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

// How many pixels of a widget's picture differ from its top-left one, its ground: an icon-only
// button that shows its icon has more than a handful.
inline int pixelsOffGround(QWidget *widget)
{
    const QImage face = widget->grab().toImage();
    const QRgb ground = face.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x)
            drawn += face.pixel(x, y) != ground ? 1 : 0;
    }
    return drawn;
}

// Small real files of every kind a scene is made of, made once for the program.
class WindowMedia
{
public:
    static WindowMedia &instance()
    {
        static WindowMedia media;
        return media;
    }
    bool made() const { return m_made; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path(); }

private:
    WindowMedia()
    {
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2"};
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};
        m_made =
            kvtest::runFfmpeg(
                picture + tone +
                QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", path("video.mp4")}) &&
            kvtest::runFfmpeg(picture + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", path("mute.mp4")}) &&
            kvtest::runFfmpeg(tone + QStringList{"-c:a", "pcm_s16le", path("tone.wav")}) &&
            kvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1", path("photo.png")}) &&
            kvtest::runFfmpeg(
                {"-f", "lavfi", "-i", "testsrc=size=64x64:rate=5:duration=0.6", "-loop", "0", path("moving.gif")});
        QDir(m_dir.path()).mkpath(QStringLiteral("dropped/inner"));
        m_made = m_made && QFile::copy(path("tone.wav"), path("dropped/inner/voice.wav")) &&
                 apptest::writeAll(path("dropped/notes.txt"), "Not a film.\n");
    }
    QTemporaryDir m_dir;
    bool m_made = false;
};

// Waits, turning events, until the condition holds or 10 s have passed.
template<typename Condition> bool turnEventsUntil(Condition condition)
{
    QElapsedTimer limit;
    limit.start();
    while (!condition() && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WindowMedia::instance().made()) << "the ffmpeg program could not make the test files";
        qRegisterMetaType<UiEnums::Page>("UiEnums::Page");
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsDir.filePath(QStringLiteral("settings.ini")),
                                                      QSettings::IniFormat);
        Application::instance()->setSettings(settings.get());
        ui = makeUi();
        RecordingTimeline::registerFactory();
        host = std::make_unique<kvtest::SwitchingDocumentHost>();
        doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
        host->setCurrentDocument(doc.get());
    }

    void TearDown() override
    {
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host->setCurrentDocument(nullptr);
        doc.reset();
        host.reset();
        AbstractTimelineWidget::setFactory({});
        ProgressDialog::releaseInstance();
        ui.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Application::instance()->setSettings(nullptr);
    }

    static void forgetWindowGeometry()
    {
        auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
        if (QSettings *settings = application ? application->settings() : nullptr)
            settings->remove(QStringLiteral("MainWindow_Geometry"));
    }

    // The window at a size, shown and laid out.
    MainWindow *showWindow(QSize size = QSize(1366, 768))
    {
        // As the start-up makes it: through the tools, which then know it as the main window.
        ui->ensureMainWindow();
        window = qobject_cast<MainWindow *>(ui->mainWindow());
        EXPECT_NE(window, nullptr);
        // The process's own tools are the library's here (the editor's are its Ui): they learn of the
        // window as they would have made it, so that what follows them (the drag visuals) finds it.
        CSystemTools &processTools = CSystemTools::instance();
        if (&processTools != ui.get()) {
            processTools.setMainWindow(window);
            emit processTools.mainWindowCreated(window);
        }
        window->setWindowState(Qt::WindowNoState);
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        return window;
    }

    RecordingTimeline *timeline() const { return static_cast<RecordingTimeline *>(partsOf(window).timeline()); }

    // The library item of a file taken in by the importer, as the user adds it.
    QString importFile(const QString &name)
    {
        const QString path = WindowMedia::instance().path(name);
        MessageBoxCatcher boxes;
        doc->libraryModel()->addFiles({path});
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
        return itemOfFile(path);
    }

    QString itemOfFile(const QString &path) const
    {
        MediaLibraryModel *model = doc->libraryModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const MediaLibraryItem &item = model->itemAt(row);
            if (QFileInfo(item.file).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
                return item.uuid;
        }
        return QString();
    }

    QString colourItem()
    {
        MediaLibraryItem colour;
        colour.clipType = Enums::ColorClip;
        colour.uuid = QUuid::createUuid().toString();
        colour.title = QStringLiteral("white");
        colour.brush = QBrush(Qt::white);
        doc->libraryModel()->mergeItems({colour});
        return colour.uuid;
    }

    QString missingItem()
    {
        MediaLibraryItem missing;
        missing.clipType = Enums::VideoClip;
        missing.uuid = QUuid::createUuid().toString();
        missing.title = QStringLiteral("gone");
        missing.file = QFileInfo(WindowMedia::instance().path(QStringLiteral("gone.mp4")));
        missing.fileMissing = true;
        missing.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(2000)));
        doc->libraryModel()->mergeItems({missing});
        return missing.uuid;
    }

    DocClipPtr clipOf(const QString &uuid) const { return doc->clip(uuid); }

    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<Ui> ui;
    std::unique_ptr<kvtest::SwitchingDocumentHost> host;
    std::unique_ptr<Document> doc;
    QPointer<MainWindow> window;
};

} // namespace apptest
