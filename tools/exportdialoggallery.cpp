// Pictures of the export dialog as the user sees it, at device pixel ratios 1 and 1.5: the options
// page (with a watermark chosen), the progress page with the ring at 0, 37 and 100 % and paused, and
// the result page. The progress and result pages come from a real export of the composition
// document (3 s), so the tool takes a little while.
//
//     exportdialoggallery <output folder>

#include "app/application.h"
#include "app/export/exportdialog.h"
#include "app/export/exportdialoghost.h"
#include "app/export/progressindicator.h"
#include "document/settingsprovider.h"
#include "engine/compose/rendercontext.h"
#include "engine/encodingcomposer.h"
#include "engine/export/mediaencoder.h"
#include "tests/support/composedocument.h"
#include "tests/support/currentdocument.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/filenamelineedit.h"
#include "widgets/themeinstaller.h"
#include "widgets/watermarkselector.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The image has size times ratio pixels while the widget still paints in logical units: a 400x300
// widget at 1.5 gives 600x450 pixels.
QImage grab(QWidget &widget, double ratio)
{
    // Applies layout changes that are still pending, since no event runs between a change and its
    // picture.
    if (widget.layout())
        widget.layout()->activate();
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // Has to be set before render(), or the widget would be painted at ratio 1 into the top left
    // part of the larger image.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// Returns how many of the two files could not be written; one failure does not stop the other.
// prepare runs before each ratio, so state it sets is fresh for both pictures.
int writeAtRatios(const QString &folder, const QString &name, QWidget &widget,
                  const std::function<void()> &prepare = nullptr)
{
    int failures = 0;
    for (double ratio : {1.0, 1.5}) {
        if (prepare)
            prepare();
        // A ratio of 1.0 prints as "1", so the names end in "@1x.png" and "@1.5x.png".
        const QString file = QStringLiteral("%1/%2@%3x.png").arg(folder, name).arg(ratio);
        if (!grab(widget, ratio).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    return failures;
}

// Runs this thread's events until the condition holds, or returns false after guardMs. The
// condition is tested first, so one that already holds succeeds without handling any event.
bool waitFor(const std::function<bool()> &condition, int guardMs = 180000)
{
    QDeadlineTimer deadline(guardMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::unique_ptr<ExportDialog> makeDialog(IExportDialogHost *host, const QString &name)
{
    auto dialog = std::make_unique<ExportDialog>(QStringLiteral("Отпуск"), nullptr, host);
    dialog->fileNameEdit()->setText(name);
    dialog->resolutionCombo()->setCurrentData(QSize(1024, 576));
    dialog->show();
    // The width is at least 400 and the height stays that of the hint: a hint of 380x500 gives
    // 400x500.
    dialog->resize(dialog->sizeHint().expandedTo(QSize(400, 0)));
    QCoreApplication::processEvents();
    return dialog;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform when the application object is built, so this comes first. A value
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object keeps its data under HOME: a folder of the run's own.
    QTemporaryDir home;
    // Set before the application is constructed. home is declared before app, so the folder is
    // removed only after app is destroyed.
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toUtf8());
    Application app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("exportdialoggallery");
    QDir().mkpath(folder);
    QDir().mkpath(home.filePath("out"));
    QDir().mkpath(home.filePath("media"));

    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    SettingsProvider settings(home.filePath("settings.ini"), QSettings::IniFormat);
    app.setSettings(&settings);
    settings.setExportDirPath(home.filePath("out"));
    QImage logo(96, 96, QImage::Format_ARGB32);
    logo.fill(QColor(255, 175, 1));
    QPainter painter(&logo);
    painter.fillRect(24, 24, 48, 48, Qt::white);
    painter.end();
    logo.save(home.filePath("media/logo.png"));
    settings.setExportWatermarkPath(home.filePath("media/logo.png"));

    kvtest::ComposeDocument media(home.filePath("media"));
    if (!media.isValid()) {
        std::fprintf(stderr, "cannot write the media (is the ffmpeg program installed?)\n");
        return 1;
    }
    kvtest::CurrentDocument current(&media.document());
    rendercontext::registerTextFonts();
    encodingcomposer::registerFactories();
    ExportDialogHost host;
    mediaencoder *encoder = mediaencoder::instance();
    int failures = 0;

    {
        auto dialog = makeDialog(&host, QStringLiteral("Отпуск на море"));
        failures += writeAtRatios(folder, QStringLiteral("export-options"), *dialog);
        // The same dialog is switched to mp3, and the events are run so that it can react before
        // the second pair of pictures.
        dialog->formatCombo()->setCurrentData(QStringLiteral("mp3"));
        QCoreApplication::processEvents();
        failures += writeAtRatios(folder, QStringLiteral("export-options-mp3"), *dialog);
    }

    {
        // The watermark is only for the options pictures; the exports below run with an empty
        // watermark path.
        settings.setExportWatermarkPath(QString());
        auto dialog = makeDialog(&host, QStringLiteral("progress"));
        dialog->dialogButton(ExportDialog::ActionButton)->click();
        // A progress above 0 shows that the export is running; the values set by hand below then
        // replace the real one.
        if (!waitFor([&] { return dialog->progressRing()->progress > 0.0; })) {
            std::fprintf(stderr, "the export did not start\n");
            return 1;
        }
        ProgressIndicator *ring = dialog->progressRing();
        // Each picture is taken with no event in between, so the running export cannot move the ring.
        struct Shown
        {
            const char *name;
            double progress;
            int msLeft;
        };
        for (const Shown &shown : {Shown{"export-ring-0", 0.0, -1}, Shown{"export-ring-37", 0.37, 83000},
                                   Shown{"export-ring-100", 1.0, 0}}) {
            failures += writeAtRatios(folder, QString::fromLatin1(shown.name), *dialog, [&] {
                ring->progress = shown.progress;
                // A negative msLeft gives a null QTime, while 0 gives the valid time 00:00:00;
                // 83000 gives 00:01:23.
                ring->timeLeft = shown.msLeft < 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(shown.msLeft);
            });
        }
        // During the export the same button pauses it. The wait compares the caption literally, so
        // it depends on this exact Russian text; if it times out, the picture is taken all the
        // same.
        dialog->dialogButton(ExportDialog::ActionButton)->click();
        waitFor([&] { return dialog->dialogButton(ExportDialog::ActionButton)->text() == "Продолжить"; });
        failures += writeAtRatios(folder, QStringLiteral("export-progress-paused"), *dialog);
        // The paused export is resumed and cancelled, and the dialog gets up to ten seconds to
        // hide before the block destroys it and the next one starts another export on the shared
        // encoder.
        encoder->start();
        encoder->cancel();
        waitFor([&] { return !dialog->isVisible(); }, 10000);
    }

    {
        auto dialog = makeDialog(&host, QStringLiteral("result"));
        dialog->dialogButton(ExportDialog::ActionButton)->click();
        if (!waitFor([&] { return dialog->currentPage() == ExportDialog::ResultPage; })) {
            std::fprintf(stderr, "the export did not complete\n");
            return 1;
        }
        // The page is pictured once the dialog's height matches its size hint, or after five
        // seconds at whatever height it has.
        waitFor([&] { return dialog->height() == dialog->sizeHint().height(); }, 5000);
        failures += writeAtRatios(folder, QStringLiteral("export-result"), *dialog);
    }
    // Gives the encoder up to ten seconds to end before the host, the document and the settings go
    // out of scope.
    encoder->waitUntilEnded(10000);
    // settings is declared after app and so is destroyed first; app must not keep a pointer to it.
    app.setSettings(nullptr);
    return failures == 0 ? 0 : 1;
}
