// The export dialog beside a real preview: the export starts on the preview's frozen notice, the
// dialog turns its events while it waits, a cancel or a close while waiting starts nothing and
// thaws the preview, and a preview that never answers ends in a message. The preview's frame-cache
// thread is held at the end of a pass by a gate the case opens, so the preview answers when the case
// says, not when the machine's load lets it.

#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "tests/app/exportdialogtesting.h"
#include "uilib/popup/ccombobase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using exportdialogtest::BoxAnswerer;
using exportdialogtest::ExportDialogTest;
using exportdialogtest::RecordingHost;
using exportdialogtest::waitFor;

namespace {

// A tick of the GUI thread's event loop the cases watch, and how late one may come.
constexpr int TickMs = 10;
constexpr qint64 LatestTickMs = 100;
// Ticks turned while the preview is held: a dialog that waited on the GUI thread would show none.
constexpr int TicksWhileHeld = 30;

// Holds the preview's frame-cache thread at the end of a pass while closed; counts the passes.
class PassGate
{
public:
    std::function<void()> observer()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(m_lock);
            ++m_passes;
            m_parked = m_closed;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_closed; });
            m_parked = false;
        };
    }

    // Returns once the thread is held (false when it never came: a hang).
    bool closeAndWaitParked()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_closed = true;
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_parked; });
    }

    void open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = false;
        m_changed.notify_all();
    }

    // Returns once the thread ended this many more passes, so whatever it was asked has been seen.
    bool waitPasses(int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const qint64 target = m_passes + count;
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_passes >= target; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    qint64 m_passes = 0;
    bool m_closed = false;
    bool m_parked = false;
};

// The shell's answers with a real preview to freeze.
class PreviewHost : public RecordingHost
{
public:
    explicit PreviewHost(playercore *preview)
        : m_preview(preview)
    {
    }
    playercore *previewCore() const override { return m_preview; }

private:
    playercore *m_preview;
};

// The calling thread's clocks so far, ms: on a processor, and waiting for one (the kernel's schedstat).
struct ThreadClocks
{
    qint64 runMs = 0;
    qint64 queuedMs = 0;
};

ThreadClocks threadClocks()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return {};
    return {fields.at(0).toLongLong() / 1000000, fields.at(1).toLongLong() / 1000000};
}

// Measures how late the GUI thread's event loop turns a repeating timer. The time the thread stood
// ready while other processes of a loaded machine had the processors is not the dialog's and is
// taken off; a GUI thread that waits (sleeps, blocks, syncs a file) is late by all of it. The latest
// tick is told as its parts, so a failure says whether the thread worked or waited.
class TickWatch : public QObject
{
public:
    TickWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.restart();
            const ThreadClocks clocks = threadClocks();
            const qint64 queued = clocks.queuedMs - m_clocks.queuedMs;
            const qint64 late = gap - TickMs - queued;
            if (late > m_latestMs) {
                const qint64 ran = clocks.runMs - m_clocks.runMs;
                m_latestParts = QStringLiteral("a gap of %1 ms: %2 ms on a processor, %3 ms ready, %4 ms waiting")
                                    .arg(gap)
                                    .arg(ran)
                                    .arg(queued)
                                    .arg(std::max<qint64>(0, gap - ran - queued));
            }
            m_latestMs = std::max(m_latestMs, late);
            m_clocks = clocks;
            ++m_ticks;
        });
        restart();
        m_timer.start(TickMs);
    }
    // Forgets what came before: the case's own waits on the GUI thread are not the dialog's.
    void restart()
    {
        m_clock.start();
        m_clocks = threadClocks();
        m_latestMs = 0;
        m_latestParts.clear();
    }
    int ticks() const { return m_ticks; }
    qint64 latestMs() const { return m_latestMs; }
    QString latestParts() const { return m_latestParts; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_ticks = 0;
    qint64 m_latestMs = 0;
    QString m_latestParts;
    ThreadClocks m_clocks;
};

} // namespace

// A silent preview (its sound on a device that does not exist) of the case's project, as the main
// window's player has it, and the export's starts counted with what the preview had answered by then.
class ExportDialogPreview : public ExportDialogTest
{
protected:
    void SetUp() override
    {
        ExportDialogTest::SetUp();
        settings().setAudioRenderDevice(QStringLiteral("kv_no_such_sink"));
        preview = std::make_unique<playercore>();
        preview->setPassObserver(gate.observer());
        preview->init();
        preview->onDocumentChanged(&media().document());
        preview->onAspectChanged(16.0 / 9.0);
        QObject::connect(preview.get(), &playercore::frozen, [this] { ++notices; });
        // `started` comes on the export thread while the case watches `starts` on its own: what
        // it reads once it sees a start is stored before the start is counted.
        startConnection = QObject::connect(mediaencoder::instance(), &mediaencoder::started, [this] {
            int none = -1;
            noticesAtFirstStart.compare_exchange_strong(none, notices.load());
            ++starts;
        });
    }

    void TearDown() override
    {
        QObject::disconnect(startConnection);
        gate.open();
        preview.reset();
        ExportDialogTest::TearDown();
    }

    std::unique_ptr<ExportDialog> makeQuickDialog(IExportDialogHost *host, const QString &name)
    {
        auto dialog = makeDialog(host, name);
        dialog->resolutionCombo()->setCurrentData(QSize(1024, 576));
        dialog->qualityCombo()->setCurrentData(0);
        return dialog;
    }

    // Presses "Экспортировать" with the preview held, and turns events while it stays held.
    void pressExportWhileHeld(ExportDialog &dialog, TickWatch &ticks)
    {
        ASSERT_TRUE(gate.closeAndWaitParked());
        exportdialogtest::pressButton(dialog, ExportDialog::ActionButton);
        // From the moment the dialog waits.
        ticks.restart();
        const int from = ticks.ticks();
        ASSERT_TRUE(waitFor([&] { return ticks.ticks() >= from + TicksWhileHeld; }, 20000));
    }

    // The thread has seen what it was asked and composes. The dialog asks for the thaw in an event
    // of its own, which may still be queued when the result page shows: events turn until then.
    bool previewThaws()
    {
        return waitFor([&] { return !preview->isFrozen(); }, 20000) && gate.waitPasses(3) && !preview->isFrozen();
    }

    PassGate gate;
    std::unique_ptr<playercore> preview;
    std::atomic<int> notices{0};
    std::atomic<int> starts{0};
    std::atomic<int> noticesAtFirstStart{-1};
    QMetaObject::Connection startConnection;
};

TEST_F(ExportDialogPreview, TheExportStartsOnTheFrozenNoticeWhileTheGuiThreadTurns)
{
    PreviewHost host(preview.get());
    auto dialog = makeQuickDialog(&host, "frozen");
    TickWatch ticks;
    qint64 latestBeforeNotice = -1;
    QString latestPartsBeforeNotice;
    QObject::connect(preview.get(), &playercore::frozen, &ticks, [&] {
        latestBeforeNotice = ticks.latestMs();
        latestPartsBeforeNotice = ticks.latestParts();
    });
    pressExportWhileHeld(*dialog, ticks);

    EXPECT_EQ(dialog->currentPage(), ExportDialog::ProgressPage);
    EXPECT_FALSE(mediaencoder::instance()->isRunning()) << "no start before the preview answered";
    EXPECT_EQ(starts.load(), 0);
    EXPECT_FALSE(preview->isFrozen());
    EXPECT_TRUE(dialog->dialogButton(ExportDialog::CancelButton)->isEnabled());
    EXPECT_FALSE(dialog->dialogButton(ExportDialog::ActionButton)->isEnabled());
    EXPECT_EQ(exportdialogtest::filesOf(outputFolder()), QStringList());

    gate.open();
    ASSERT_TRUE(waitFor([&] { return starts.load() > 0; }));
    EXPECT_GE(latestBeforeNotice, 0);
    EXPECT_LE(latestBeforeNotice, LatestTickMs)
        << "the GUI thread waited for the preview: " << latestPartsBeforeNotice.toStdString();
    EXPECT_EQ(noticesAtFirstStart.load(), 1);
    EXPECT_TRUE(preview->isFrozen()) << "the export composes while the preview is frozen";

    ASSERT_TRUE(waitFor([&] { return dialog->currentPage() == ExportDialog::ResultPage; }));
    EXPECT_EQ(starts.load(), 1);
    const QString file = QDir(outputFolder()).filePath("frozen.mp4");
    EXPECT_EQ(exportdialogtest::probe(file).frames, exportdialogtest::ProjectFrames);
    EXPECT_TRUE(previewThaws()) << "the preview composes again after the export";
}

TEST_F(ExportDialogPreview, ACancelOrACloseWhileWaitingStartsNothingAndThawsThePreview)
{
    const struct
    {
        const char *name;
        std::function<void(ExportDialog &)> leave;
    } cases[] = {
        {"cancel", [](ExportDialog &dialog) { exportdialogtest::pressButton(dialog, ExportDialog::CancelButton); }},
        {"close", [](ExportDialog &dialog) { dialog.close(); }},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        PreviewHost host(preview.get());
        BoxAnswerer answerer(2); // "Да", were a question asked
        auto dialog = makeQuickDialog(&host, row.name);
        TickWatch ticks;
        pressExportWhileHeld(*dialog, ticks);
        ASSERT_EQ(dialog->currentPage(), ExportDialog::ProgressPage);

        row.leave(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(answerer.texts, QStringList()) << "nothing had started: no question";
        gate.open();
        ASSERT_TRUE(previewThaws());
        // Whatever the preview still sends has arrived by now.
        const int from = ticks.ticks();
        ASSERT_TRUE(waitFor([&] { return ticks.ticks() >= from + TicksWhileHeld; }, 20000));
        EXPECT_EQ(starts.load(), 0);
        EXPECT_FALSE(mediaencoder::instance()->isRunning());
        EXPECT_EQ(exportdialogtest::filesOf(outputFolder()), QStringList());
        EXPECT_FALSE(preview->isFrozen());
    }
}

TEST_F(ExportDialogPreview, APreviewThatNeverAnswersEndsInAMessageAndNoExport)
{
    PreviewHost host(preview.get());
    BoxAnswerer answerer(1);
    auto dialog = makeQuickDialog(&host, "stuck");
    ASSERT_TRUE(gate.closeAndWaitParked());
    exportdialogtest::pressButton(*dialog, ExportDialog::ActionButton);
    ASSERT_TRUE(waitFor([&] { return !answerer.texts.isEmpty(); }, 60000));

    EXPECT_EQ(answerer.texts,
              QStringList{"Не удалось остановить предпросмотр, поэтому экспорт не начат. Попробуйте ещё раз."});
    EXPECT_EQ(answerer.titles, QStringList{"Предупреждение!"});
    EXPECT_EQ(dialog->currentPage(), ExportDialog::OptionsPage) << "the options stay for another try";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->dialogButton(ExportDialog::ActionButton)->isEnabled());
    EXPECT_EQ(starts.load(), 0);
    EXPECT_EQ(exportdialogtest::filesOf(outputFolder()), QStringList());
    gate.open();
    EXPECT_TRUE(previewThaws());
    EXPECT_EQ(notices.load(), 0) << "the freeze was taken back before the preview saw it";
}
