// Exporting from the export dialog beside the export job alone, and beside the ffmpeg program's
// baseline of the reference edit (../shared/perf), each timed as one whole run in one process:
//   Peer/ffmpeg          baseline.sh ffmpeg: the reference edit (28 s, 840 frames, 1080p30), the
//                        practical limit
//   Job/<w>/<h>          mediaencoder on the engine's own source exporting 10 s of the reference
//                        media (five 2 s clips) at the size, quality 1
//   Dialog/<w>/<h>       the same project and size through ExportDialog, from the click on
//                        "Экспортировать" to the result page, with the GUI thread turning events:
//                        x_job is its time over Job's of the same size in this run, gui_max_ms the
//                        longest the GUI thread went without turning its event loop (a timer's
//                        ticks), x_ffmpeg_fps ffmpeg's frames a second over ours
// The sizes are three the dialog offers for 16:9: 1024x576, 1280x720 and 1920x1080.
#include "app/export/exportdialog.h"
#include "app/application.h"
#include "app/export/exportdialoghost.h"
#include "bench/support/referenceedit.h"
#include "document/settingsprovider.h"
#include "engine/compose/rendercontext.h"
#include "engine/encodingcomposer.h"
#include "engine/export/exportsource.h"
#include "engine/export/mediaencoder.h"
#include "tests/support/currentdocument.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/filenamelineedit.h"
#include "widgets/folderlineedit.h"
#include "widgets/themeinstaller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int EditFrames = 840;
constexpr double ExportSeconds = 10.0;
constexpr int Quality = 1;

double ffmpegSeconds = 0.0;
QHash<int, double> jobSeconds;

QString perfDir()
{
    const QString dir = qEnvironmentVariable("KV_PERF_DIR");
    return dir.isEmpty() ? QStringLiteral(KV_SOURCE_DIR "/../shared/perf") : dir;
}

QString tempRoot()
{
    const QString dir = qEnvironmentVariable("TMPDIR");
    return (dir.isEmpty() ? QStringLiteral("/tmp") : dir) + "/kv-perf";
}

QString mediaDir()
{
    return tempRoot() + "/media";
}

double timeProcess(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1.0;
    return double(timer.nsecsElapsed()) / 1e9;
}

bool mediaReady()
{
    static const bool ready = [] {
        av_log_set_level(AV_LOG_ERROR);
        return timeProcess("bash", {perfDir() + "/make_media.sh", mediaDir()}) >= 0;
    }();
    return ready;
}

// The first 10 s of the reference media as five 2 s clips.
std::unique_ptr<kvbench::ReferenceEdit> tenSeconds()
{
    kvbench::ReferenceEdit::Options options;
    options.clips = 5;
    options.clipSeconds = 2.0;
    auto edit = std::make_unique<kvbench::ReferenceEdit>(mediaDir(), options);
    return edit->isValid() ? std::move(edit) : nullptr;
}

void setUpEngine()
{
    rendercontext::registerTextFonts();
    encodingcomposer::registerFactories();
    QDir().mkpath(tempRoot() + "/out");
}

void peerFfmpeg(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    for (auto _ : state) {
        const double seconds =
            timeProcess("bash", {perfDir() + "/baseline.sh", "ffmpeg", "veryfast", tempRoot() + "/out"});
        if (seconds < 0)
            return state.SkipWithError("the baseline failed");
        state.SetIterationTime(seconds);
        state.counters["fps"] = EditFrames / seconds;
        ffmpegSeconds = seconds;
    }
}

void job(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    auto edit = tenSeconds();
    if (!edit)
        return state.SkipWithError("the project could not be built");
    setUpEngine();
    const QSize size(int(state.range(0)), int(state.range(1)));
    mediaencoder encoder;
    bool failed = false;
    QObject context;
    QObject::connect(
        &encoder, &mediaencoder::error, &context, [&failed](const QString &) { failed = true; }, Qt::DirectConnection);
    for (auto _ : state) {
        encoder.setDocument(&edit->document());
        encoder.setOutputPath(tempRoot() + "/out/job.mp4");
        encoder.setOutputSize(size);
        encoder.setFrameRate(30.0f);
        encoder.setQuality(Quality);
        QElapsedTimer timer;
        timer.start();
        encoder.start();
        encoder.waitUntilEnded(-1);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (failed)
            return state.SkipWithError("the export failed");
        state.SetIterationTime(seconds);
        state.counters["fps"] = ExportSeconds * 30 / seconds;
        jobSeconds[size.width()] = seconds;
    }
    exportsource::setComposerFactory(nullptr);
}

void dialog(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    auto edit = tenSeconds();
    if (!edit)
        return state.SkipWithError("the project could not be built");
    setUpEngine();
    const QSize size(int(state.range(0)), int(state.range(1)));
    QTemporaryDir settingsDir;
    SettingsProvider settings(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
    auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    if (application)
        application->setSettings(&settings);
    settings.setExportDirPath(tempRoot() + "/out");
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    kvtest::CurrentDocument current(&edit->document());
    ExportDialogHost host;

    for (auto _ : state) {
        ExportDialog exportDialog(QStringLiteral("bench"), nullptr, &host);
        exportDialog.fileNameEdit()->setText("dialog");
        exportDialog.folderEdit()->setPath(tempRoot() + "/out");
        exportDialog.resolutionCombo()->setCurrentData(size);
        exportDialog.qualityCombo()->setCurrentData(Quality);
        exportDialog.show();
        QCoreApplication::processEvents();

        // The longest stretch the GUI thread spent away from its event loop while the export ran.
        QElapsedTimer sinceTick;
        qint64 longestGapMs = 0;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
        QElapsedTimer timer;
        timer.start();
        exportDialog.dialogButton(ExportDialog::ActionButton)->click();
        sinceTick.start();
        ticks.start();
        // Waits for each event as the application's own loop does (the overload with a time limit
        // drops WaitForMoreEvents and would spin, charging the wait to the GUI thread).
        while (exportDialog.currentPage() != ExportDialog::ResultPage && exportDialog.isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        ticks.stop();
        if (exportDialog.currentPage() != ExportDialog::ResultPage)
            return state.SkipWithError("the export failed");
        mediaencoder::instance()->waitUntilEnded(-1);
        state.SetIterationTime(seconds);
        state.counters["fps"] = ExportSeconds * 30 / seconds;
        state.counters["gui_max_ms"] = double(longestGapMs);
        if (jobSeconds.value(size.width()) > 0)
            state.counters["x_job"] = seconds / jobSeconds.value(size.width());
        if (ffmpegSeconds > 0)
            state.counters["x_ffmpeg_fps"] = (EditFrames / ffmpegSeconds) / (ExportSeconds * 30 / seconds);
    }
    if (application)
        application->setSettings(nullptr);
    exportsource::setComposerFactory(nullptr);
}

} // namespace

BENCHMARK(peerFfmpeg)->Name("Peer/ffmpeg")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(job)
    ->Name("Job")
    ->Args({1024, 576})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(dialog)
    ->Name("Dialog")
    ->Args({1024, 576})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
