// Shared by the export dialog's tests: the editor's theme and settings of the case's own, the
// composition document as the current project, a shell host that records what the dialog asks of it,
// an answerer for the question boxes, and what ffprobe reads of an exported file. Header only.
#pragma once

#include "app/application.h"
#include "app/export/exportdialog.h"
#include "app/export/exportdialoghost.h"
#include "document/settingsprovider.h"
#include "engine/compose/rendercontext.h"
#include "engine/encodingcomposer.h"
#include "engine/export/exportsource.h"
#include "engine/export/mediaencoder.h"
#include "tests/support/composedocument.h"
#include "tests/support/currentdocument.h"
#include "tests/support/mediafiles.h"
#include "tests/widgets/themetesting.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialogmessage.h"
#include "widgets/filenamelineedit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace exportdialogtest {

// Turns events until the condition holds; false when the guard ran out first (a hang, not a slow run).
inline bool waitFor(const std::function<bool()> &condition, int guardMs = 90000)
{
    QDeadlineTimer deadline(guardMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The shell's answers with the launcher's real progress, each call also written down.
class RecordingHost : public ExportDialogHost
{
public:
    using ExportDialogHost::ExportDialogHost;

    void setTaskbarProgressVisible(bool visible) override
    {
        visibility << visible;
        ExportDialogHost::setTaskbarProgressVisible(visible);
    }
    void setTaskbarProgress(int percent) override
    {
        percents << percent;
        ExportDialogHost::setTaskbarProgress(percent);
    }
    void setTaskbarProgressPaused(bool paused) override
    {
        pauses << paused;
        ExportDialogHost::setTaskbarProgressPaused(paused);
    }
    void setMessageBoxMinimumWidth(bool on) override
    {
        boxWidths << on;
        ExportDialogHost::setMessageBoxMinimumWidth(on);
    }
    bool powerOff() override
    {
        ++powerOffCalls;
        return ExportDialogHost::powerOff();
    }

    QList<bool> visibility;
    QList<int> percents;
    QList<bool> pauses;
    QList<bool> boxWidths;
    int powerOffCalls = 0;
};

// Answers every message box that shows up with the chosen button number, keeping its text. The
// answer may be changed between boxes; polled from a timer, which runs inside the box's own loop.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(int answer)
        : m_answer(answer)
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { answerVisibleBoxes(); });
        m_poll.start(5);
    }
    void setAnswer(int answer) { m_answer = answer; }
    QStringList texts;
    QStringList titles;
    // Runs while a box is up, before it is answered.
    std::function<void()> whileShown;

private:
    void answerVisibleBoxes()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *box = qobject_cast<CDialogMessage *>(window);
            if (!box || !box->isVisible() || box->property("kvAnswered").toBool())
                continue;
            box->setProperty("kvAnswered", true);
            texts << box->textLabel()->text();
            titles << box->windowTitle();
            if (whileShown)
                whileShown();
            box->done(box->button(m_answer) ? m_answer : 0);
        }
    }
    QTimer m_poll;
    int m_answer = 0;
};

// The export's length at 30 frames a second.
constexpr int ProjectFrames = int(kvtest::ComposeDocument::DurationMs * 30 / 1000);

// A click as the button delivers it (its own click() hands the signal to the next event-loop turn).
inline void pressButton(ExportDialog &dialog, int index)
{
    CButton *button = dialog.dialogButton(index);
    if (button->isEnabled())
        Q_EMIT button->clicked();
}

// The files of a folder, hidden ones (a temporary) too.
inline QStringList filesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// What ffprobe reads of an exported file: the video frames it counts and the container's length.
struct Probed
{
    int frames = -1;
    double seconds = -1.0;
};

inline Probed probe(const QString &path)
{
    Probed result;
    const QJsonObject answer =
        QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-count_frames", "-show_streams", "-show_format"})).object();
    for (const QJsonValue &stream : answer.value("streams").toArray()) {
        const QJsonObject object = stream.toObject();
        if (object.value("codec_type").toString() == "video")
            result.frames = object.value("nb_read_frames").toString().toInt();
    }
    result.seconds = answer.value("format").toObject().value("duration").toString().toDouble();
    return result;
}

// Each case with the editor's theme, settings in a file of its own, and the composition document
// (3 s: a photo, a title, a video, a colour) as the current project, exported by the real engine.
class ExportDialogTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsProvider>(m_dir.filePath("settings.ini"), QSettings::IniFormat);
        Application::instance()->setSettings(m_settings.get());
        m_media = std::make_unique<kvtest::ComposeDocument>(m_dir.path());
        ASSERT_TRUE(m_media->isValid());
        m_current = std::make_unique<kvtest::CurrentDocument>(&m_media->document());
        QDir().mkpath(outputFolder());
        m_settings->setExportDirPath(outputFolder());
        // As the engine root does at start: the title fonts on this (the GUI) thread, the composer.
        rendercontext::registerTextFonts();
        encodingcomposer::registerFactories();
    }

    void TearDown() override
    {
        mediaencoder::instance()->waitUntilEnded(10000);
        exportsource::setComposerFactory(nullptr);
        m_current.reset();
        m_media.reset();
        Application::instance()->setSettings(nullptr);
        m_settings.reset();
        ThemeTest::TearDown();
    }

    QString outputFolder() const { return m_dir.filePath("out"); }
    QString folderPath() const { return m_dir.path(); }
    SettingsProvider &settings() { return *m_settings; }
    kvtest::ComposeDocument &media() { return *m_media; }

    // A dialog for the project "Проект", shown as the user sees it, with the smallest size offered.
    std::unique_ptr<ExportDialog> makeDialog(IExportDialogHost *host, const QString &name = "clip")
    {
        auto dialog = std::make_unique<ExportDialog>(QStringLiteral("Проект"), nullptr, host);
        dialog->fileNameEdit()->setText(name);
        dialog->resize(420, 760);
        dialog->show();
        return dialog;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsProvider> m_settings;
    std::unique_ptr<kvtest::ComposeDocument> m_media;
    std::unique_ptr<kvtest::CurrentDocument> m_current;
};

} // namespace exportdialogtest
