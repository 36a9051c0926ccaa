// The export dialog driving the real export job on the composition project: progress, the estimate,
// pause and resume, the cancel question, an encoder error and the result page. Files are read back
// with ffprobe. Every wait is on what the dialog shows, under a guard that only a hang reaches.

#include "app/export/progressindicator.h"
#include "tests/app/exportdialogtesting.h"
#include "tests/support/filesizelimit.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/filenamelineedit.h"

#include <QDir>
#include <QFile>
#include <QTime>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>

using exportdialogtest::BoxAnswerer;
using exportdialogtest::ExportDialogTest;
using exportdialogtest::Probed;
using exportdialogtest::RecordingHost;
using exportdialogtest::waitFor;

namespace {

constexpr qint64 ProjectTicks = kvtest::ComposeDocument::DurationMs * 10000;
// The export's length at 30 frames a second.
constexpr int ProjectFrames = int(kvtest::ComposeDocument::DurationMs * 30 / 1000);

CButton *button(ExportDialog &dialog, int index)
{
    return dialog.dialogButton(index);
}

// A click as the button delivers it (its own click() hands the signal to the next event-loop turn).
void press(CButton *button)
{
    if (button->isEnabled())
        Q_EMIT button->clicked();
}

// The smallest size and quality: the cases look at the dialog, not at the picture.
void chooseQuickExport(ExportDialog &dialog)
{
    dialog.resolutionCombo()->setCurrentData(QSize(1024, 576));
    dialog.qualityCombo()->setCurrentData(0);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class ExportDialogRun : public ExportDialogTest
{
protected:
    void TearDown() override
    {
        mediaencoder::instance()->setClock(nullptr);
        ExportDialogTest::TearDown();
    }
};

TEST_F(ExportDialogRun, ExportShowsProgressAndTheEstimateThenTheResultPage)
{
    // The estimate's clock moves a second each time the export asks it.
    auto now = std::make_shared<std::atomic<qint64>>(1000000);
    mediaencoder::instance()->setClock([now] { return now->fetch_add(1000); });
    RecordingHost host;
    auto dialog = makeDialog(&host, "film");
    chooseQuickExport(*dialog);
    // The limit is longer than the project: the whole project is the export's length.
    dialog->durationCombo()->setCurrentData(10);
    const QString output = outputFolder() + "/film.mp4";

    button(*dialog, ExportDialog::ActionButton)->click();
    ASSERT_TRUE(waitFor([&] { return dialog->currentPage() == ExportDialog::ProgressPage; }, 10000));
    ProgressIndicator *ring = dialog->progressRing();
    EXPECT_EQ(ring->total, quint64(ProjectTicks));
    EXPECT_EQ(ring->timeText(), "Идёт расчёт…");
    EXPECT_EQ(dialog->windowTitle(), QString());
    EXPECT_EQ(button(*dialog, ExportDialog::ActionButton)->text(), "Приостановить");
    EXPECT_EQ(button(*dialog, ExportDialog::ActionButton)->styleType(), 1001);
    EXPECT_TRUE(ring->isVisible());

    QStringList timesShown;
    ASSERT_TRUE(waitFor([&] {
        if (!ring->timeLeft.isNull() && (timesShown.isEmpty() || timesShown.last() != ring->timeText()))
            timesShown << ring->timeText();
        return dialog->currentPage() == ExportDialog::ResultPage;
    }));

    // Progress only grows, and ends at 100 %.
    ASSERT_FALSE(host.percents.isEmpty());
    for (int i = 1; i < host.percents.size(); ++i)
        EXPECT_GE(host.percents[i], host.percents[i - 1]);
    EXPECT_EQ(host.percents.last(), 100);
    EXPECT_DOUBLE_EQ(ring->progress, 1.0);
    EXPECT_GE(timesShown.size(), 2) << "the estimate reached the ring and changed";
    EXPECT_EQ(host.visibility, (QList<bool>{true, false})) << "the taskbar follows the ring";

    // The result page.
    EXPECT_EQ(dialog->windowTitle(), "Видео готово!");
    EXPECT_EQ(dialog->resultLabel()->text(), "Ваше новое видео готово и его можно загрузить.");
    EXPECT_FALSE(button(*dialog, ExportDialog::CancelButton)->isVisible());
    EXPECT_FALSE(button(*dialog, ExportDialog::ActionButton)->isVisible());
    EXPECT_TRUE(button(*dialog, ExportDialog::OpenFolderButton)->isVisible());
    EXPECT_EQ(button(*dialog, ExportDialog::OpenFolderButton)->text(), "Открыть папку");

    // The file, as ffprobe reads it.
    const Probed file = exportdialogtest::probe(output);
    EXPECT_EQ(file.frames, ProjectFrames);
    EXPECT_NEAR(file.seconds, ProjectTicks / 1e7, 0.1);
    EXPECT_EQ(ExportDialog::exportedFilePath(), output);
    EXPECT_EQ(filesIn(outputFolder()), QStringList{"film.mp4"});

    // The choices were stored.
    EXPECT_EQ(settings().exportDirPath(), outputFolder());
    EXPECT_EQ(settings().exportExtension(), "mp4");
    EXPECT_EQ(settings().value("ExportSizeFor_16_9").toSize(), QSize(1024, 576));
    EXPECT_EQ(settings().value("ExportProfile").toInt(), 0);

    // Closing the result page otherwise (its title bar) ends the dialog with 0, "Открыть папку" with 3.
    QTimer::singleShot(0, dialog.get(), [&] { dialog->close(); });
    EXPECT_EQ(dialog->exec(CWindow::NoChange), 0);
    QTimer::singleShot(0, dialog.get(), [&] { button(*dialog, ExportDialog::OpenFolderButton)->click(); });
    EXPECT_EQ(dialog->exec(CWindow::NoChange), 3);
}

TEST_F(ExportDialogRun, PauseAndResumeGiveTheFileOfAnUninterruptedExport)
{
    RecordingHost host;
    auto straight = makeDialog(&host, "straight");
    chooseQuickExport(*straight);
    button(*straight, ExportDialog::ActionButton)->click();
    ASSERT_TRUE(waitFor([&] { return straight->currentPage() == ExportDialog::ResultPage; }));
    straight.reset();

    BoxAnswerer answerer(1); // "Нет"
    auto dialog = makeDialog(&host, "paused");
    chooseQuickExport(*dialog);
    CButton *cancel = button(*dialog, ExportDialog::CancelButton);
    CButton *action = button(*dialog, ExportDialog::ActionButton);
    press(action);
    ASSERT_TRUE(waitFor([&] { return dialog->progressRing()->progress > 0.0; }));

    // Pausing disables both buttons until the export says it paused.
    press(action);
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(action->isEnabled());
    ASSERT_TRUE(waitFor([&] { return action->text() == "Продолжить"; }));
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(dialog->progressRing()->paused);
    EXPECT_EQ(host.pauses.last(), true);

    // Closing a paused export and answering "Нет" leaves it paused.
    dialog->close();
    EXPECT_EQ(answerer.texts, QStringList{"Вы уверены, что хотите прервать экспорт проекта?"});
    EXPECT_EQ(answerer.titles, QStringList{"Важно!"});
    EXPECT_EQ(host.boxWidths, (QList<bool>{false, true}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(mediaencoder::instance()->isPaused());
    QCoreApplication::processEvents();
    EXPECT_EQ(action->text(), "Продолжить");

    // Resuming leaves the buttons disabled until the next progress report.
    press(action);
    EXPECT_FALSE(action->isEnabled());
    ASSERT_TRUE(waitFor([&] { return action->isEnabled() || dialog->currentPage() == ExportDialog::ResultPage; }));
    if (dialog->currentPage() == ExportDialog::ProgressPage) {
        EXPECT_EQ(action->text(), "Приостановить");
        EXPECT_FALSE(dialog->progressRing()->paused);
        // Closing a running export and answering "Нет" resumes it.
        dialog->close();
        EXPECT_EQ(answerer.texts.size(), 2);
        EXPECT_FALSE(mediaencoder::instance()->isPaused());
    }
    ASSERT_TRUE(waitFor([&] { return dialog->currentPage() == ExportDialog::ResultPage; }));

    const Probed uninterrupted = exportdialogtest::probe(outputFolder() + "/straight.mp4");
    const Probed resumed = exportdialogtest::probe(outputFolder() + "/paused.mp4");
    EXPECT_EQ(uninterrupted.frames, ProjectFrames);
    EXPECT_EQ(resumed.frames, uninterrupted.frames);
    EXPECT_DOUBLE_EQ(resumed.seconds, uninterrupted.seconds);
}

TEST_F(ExportDialogRun, CancelFollowsTheQuestionAndLeavesNoFile)
{
    RecordingHost host;
    BoxAnswerer answerer(2); // "Да"
    auto dialog = makeDialog(&host, "gone");
    chooseQuickExport(*dialog);
    button(*dialog, ExportDialog::ActionButton)->click();
    ASSERT_TRUE(waitFor([&] { return dialog->progressRing()->progress > 0.0; }));
    dialog->shutdownCheck()->click();
    ASSERT_TRUE(dialog->shutdownCheck()->isChecked());

    QTimer::singleShot(0, dialog.get(), [&] { dialog->close(); });
    const int result = dialog->exec(CWindow::NoChange);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(answerer.texts, QStringList{"Вы уверены, что хотите прервать экспорт проекта?"});
    EXPECT_TRUE(dialog->progressRing()->canceling);
    EXPECT_FALSE(dialog->shutdownCheck()->isChecked());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(mediaencoder::instance()->isRunning());
    EXPECT_EQ(filesIn(outputFolder()), QStringList()) << "nothing written, no temporary left";
    EXPECT_EQ(host.powerOffCalls, 0);
}

TEST_F(ExportDialogRun, AnEncoderErrorClosesTheDialogWithItsMessage)
{
    RecordingHost host;
    BoxAnswerer answerer(1);
    auto dialog = makeDialog(&host, "full");
    chooseQuickExport(*dialog);
    // What the user sees while the box is up: the box stands over no part of a visible progress ring.
    bool boxOverRing = false;
    answerer.whileShown = [&] {
        ProgressIndicator *ring = dialog->progressRing();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<CDialogMessage *>(window);
            if (box && box->isVisible() && ring->isVisible())
                boxOverRing =
                    boxOverRing || box->frameGeometry().intersects(QRect(ring->mapToGlobal(QPoint()), ring->size()));
        }
    };
    int result = -1;
    {
        // A disk that fills after 4 KiB: the file's first packets do not fit.
        kvtest::FileSizeLimit limit(4096);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, dialog.get(), [&] {
            ADD_FAILURE() << "no error came";
            dialog->hide();
        });
        guard.start(90000);
        QTimer::singleShot(0, dialog.get(), [&] { button(*dialog, ExportDialog::ActionButton)->click(); });
        result = dialog->exec(CWindow::NoChange);
    }
    EXPECT_EQ(result, 0);
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_EQ(answerer.titles, QStringList{"Предупреждение!"});
    EXPECT_FALSE(answerer.texts.first().isEmpty());
    EXPECT_TRUE(answerer.texts.first().contains("full")) << answerer.texts.first().toStdString();
    EXPECT_FALSE(boxOverRing) << "the warning covers the progress ring";
    EXPECT_EQ(host.visibility.value(host.visibility.size() - 1), false) << "the taskbar's progress went with the ring";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(QFile::exists(outputFolder() + "/full.mp4"));
}
