#include "tests/storage/projectfixture.h"

#include "document/annotatedlocker.h"
#include "widgets/progressdialog.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtConcurrent>

// The project reader on a worker, cancelled through the widgets' progress window: the window the
// application registers as the progress window of the layers below it.

using namespace kvtest;

namespace {

class DocumentSerializerProgress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillPresetLibraries();
        ASSERT_TRUE(dir.isValid());
    }

    QString writeProject(const QString &name, const QJsonObject &top)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeBytes(path, toBytes(top)));
        return path;
    }

    QTemporaryDir dir;
};

// Qt starts a worker and hands its result back through locks inside libQt5Core, which
// ThreadSanitizer cannot see; a TSan build is told of both hand-overs, so that what it reports is
// about the code under test.
#ifdef KV_TSAN_ANNOTATE
int progressWorkerToken = 0;
#endif

void handProgressWorkerOver()
{
#ifdef KV_TSAN_ANNOTATE
    __tsan_release(&progressWorkerToken);
#endif
}

void takeProgressWorkerOver()
{
#ifdef KV_TSAN_ANNOTATE
    __tsan_acquire(&progressWorkerToken);
#endif
}

template<typename Function> auto onProgressWorker(Function function)
{
    handProgressWorkerOver();
    return QtConcurrent::run([function] {
        takeProgressWorkerOver();
        auto result = function();
        handProgressWorkerOver();
        return result;
    });
}

// Spins the GUI thread's event loop until the worker is done, as the storage does while it loads.
template<typename T> T waitSpinningForProgressWorker(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    takeProgressWorkerOver();
    return future.result();
}

} // namespace

TEST_F(DocumentSerializerProgress, CancelInTheShownProgressDialogStopsAWorkerLoad)
{
    const QString path = writeProject("big.json", generatedProject(2000, 200));
    ProgressDialog *dialog = ProgressDialog::instance();
    dialog->reset();
    dialog->startProgress();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog->isVisible());

    // The user presses cancel while the worker is under way: at its first question to the GUI thread.
    // (How many questions follow depends on how fast the worker decodes, so the test counts on none.)
    struct CancelOnFirstQuestion : QObject
    {
        ProgressDialog *dialog = nullptr;
        int questions = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall && ++questions == 1)
                dialog->done(ProgressDialog::CancelButton); // what the cancel button does, at once
            return false;
        }
    } presser;
    presser.dialog = dialog;
    QCoreApplication::instance()->installEventFilter(&presser);

    DocumentSerializer lister;
    std::unique_ptr<Document> doc(lister.loadMeta(path, nullptr));
    const int libraryRows = doc->libraryModel()->rowCount();
    QSignalSpy added(doc.get(), &Document::trackAdded);
    DocumentSerializer reader;
    const bool loaded = waitSpinningForProgressWorker(onProgressWorker([&] { return reader.load(doc.get(), path); }));
    QCoreApplication::instance()->removeEventFilter(&presser);
    EXPECT_FALSE(loaded);
    EXPECT_GE(presser.questions, 1);
    EXPECT_EQ(reader.errorText(), "Cancelled by user");
    // Nothing was put into the project: it can be loaded again later as if never tried.
    EXPECT_FALSE(doc->libraryLoaded() || doc->timelineLoaded());
    EXPECT_EQ(doc->libraryModel()->rowCount(), libraryRows);
    EXPECT_EQ(added.count(), 0);

    // A cancel is only seen while the dialog is shown.
    dialog->finishProgress();
    QCoreApplication::processEvents();
    ASSERT_FALSE(dialog->isVisible());
    ASSERT_TRUE(dialog->wasCanceled());
    EXPECT_TRUE(waitSpinningForProgressWorker(onProgressWorker([&] { return reader.load(doc.get(), path); })));
    EXPECT_EQ(doc->clips().size(), 4000);
    dialog->reset();
}
