#pragma once
// The projects page under test: a shell double that answers what the page and the storage ask of
// the application (the current project, the storage, the package dialogs), a real DocumentsStorage
// over the test's own data folder, a clock the test moves and a time zone it names. Header only.

#include "document/document.h"
#include "document/idocumenthost.h"
#include "foundation/fileutils.h"
#include "pages/iprojectsshell.h"
#include "pages/myvideosclipwidget.h"
#include "pages/myvideosgroupwidget.h"
#include "pages/myvideoslibrary.h"
#include "storage/documentsstorage.h"
#include "storage/istoragehost.h"
#include "uilib/capplicaiton.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialogmessage.h"

#include "engine/thumbs/thumbgenerator.h"
#include "widgets/thumbcache.h"

#include "tests/support/userclick.h"
#include "tests/widgets/themetesting.h"

#include <QApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kvtest {

// The one "now" of the case: projects get it as their modification time, the page as today.
inline QDateTime &testNow()
{
    static QDateTime now;
    return now;
}

inline QDateTime nowForDocuments()
{
    return testNow();
}

class ProjectsShellDouble : public IDocumentHost, public IStorageHost, public IProjectsShell
{
public:
    ProjectsShellDouble()
        : previousDocuments(IDocumentHost::instance())
        , previousStorage(IStorageHost::instance())
        , previousShell(IProjectsShell::instance())
    {
        IDocumentHost::setInstance(this);
        IStorageHost::setInstance(this);
        IProjectsShell::setInstance(this);
        storage = std::make_unique<DocumentsStorage>();
    }
    ~ProjectsShellDouble() override
    {
        storage.reset();
        IDocumentHost::setInstance(previousDocuments);
        IStorageHost::setInstance(previousStorage);
        IProjectsShell::setInstance(previousShell);
    }

    Document *currentDocument() const override { return current; }
    void setCurrentDocument(Document *document) override
    {
        current = document;
        ++switches;
        for (const auto &follower : followers) {
            if (follower.first)
                follower.second(document);
        }
    }
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *receiver,
                                                          std::function<void(Document *)> slot) override
    {
        followers.append({QPointer<QObject>(receiver), std::move(slot)});
        return QMetaObject::Connection();
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        return previousDocuments ? previousDocuments->modelByClipType(type) : nullptr;
    }
    void setAutosaveSuspended(bool) override {}

    DocumentsStorage *documentsStorage() override { return storage.get(); }

    QString projectFileSuffix() const override { return QStringLiteral("kvp"); }
    bool askExportTarget(const QString &title, const QMap<int, qint64> &sizes, QWidget *, QString *filePath,
                         int *mode) override
    {
        exportAskedFor = title;
        exportSizes = sizes;
        if (exportPath.isEmpty())
            return false;
        *filePath = exportPath;
        *mode = exportMode;
        return true;
    }
    bool askImportFolder(const QString &packagePath, QWidget *, QString *folder, QString *chosenPackage) override
    {
        importAskedFor = packagePath;
        if (importFolder.isEmpty())
            return false;
        *folder = importFolder;
        *chosenPackage = packagePath;
        return true;
    }

    std::unique_ptr<DocumentsStorage> storage;
    Document *current = nullptr;
    int switches = 0;
    QVector<QPair<QPointer<QObject>, std::function<void(Document *)>>> followers;
    // The answers of the package dialogs; an empty one cancels.
    QString exportPath;
    int exportMode = DocumentsStorage::ExportWholeLibrary;
    QString importFolder;
    QString exportAskedFor;
    QMap<int, qint64> exportSizes;
    QString importAskedFor;

private:
    IDocumentHost *previousDocuments = nullptr;
    IStorageHost *previousStorage = nullptr;
    IProjectsShell *previousShell = nullptr;
};

// An edit of no consequence: it steps the undo stack, which is what stamps a project as changed.
class TouchCommand : public QUndoCommand
{
public:
    void redo() override {}
    void undo() override {}
};

// Runs the action on the modal window as soon as its own loop turns.
template<typename Dialog> void onModal(std::function<void(Dialog *)> action)
{
    QTimer::singleShot(0, qApp, [action] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no modal window of the expected kind";
        action(dialog);
    });
}

// Answers the next message box with the button of that text, as a user would, and keeps its text.
inline void answerMessageBox(const QString &buttonText, QString *shownText = nullptr, QString *title = nullptr)
{
    onModal<CDialogMessage>([=](CDialogMessage *box) {
        if (shownText)
            *shownText = box->textLabel()->text();
        if (title)
            *title = box->windowTitle();
        for (int index = 1; index <= 3; ++index) {
            auto *button = qobject_cast<CButton *>(box->button(index));
            if (button && button->text() == buttonText) {
                userClick(button);
                return;
            }
        }
        ADD_FAILURE() << "no button " << buttonText.toStdString();
        box->done(0);
    });
}

// Each case under the editor's theme, with tile pictures and project frames from a generator of its
// own (one worker), so that the engine is not started.
class ProjectsPageTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        pool.setMaxThreadCount(1);
        generator = std::make_unique<ThumbGenerator>(nullptr, &pool);
        ThumbCache::instance()->setGenerator(generator.get());
        ThumbCache::instance()->updateStyle();
        MyVideosClipWidget::setThumbGenerator(generator.get());
        for (const char *name : {"documents_v4", "documents_v3", "documents_v2", "documents", "previewcache"})
            ASSERT_TRUE(removeDirectory(CApplicaiton::dataFolderPath(name)));
        testNow() = QDateTime(QDate(2026, 12, 16), QTime(12, 0), zone).toUTC();
        Document::setClock(&nowForDocuments);
        shell = std::make_unique<ProjectsShellDouble>();
    }
    void TearDown() override
    {
        page.reset();
        shell.reset();
        Document::setClock(nullptr);
        MyVideosClipWidget::setThumbGenerator(nullptr);
        ThumbCache::instance()->setGenerator(nullptr);
        generator->waitUntilIdle(60000);
        generator.reset();
        pool.waitForDone();
        ThemeTest::TearDown();
    }

    // The page over the storage, with the start-up scan announced as the shell does it.
    MyVideosLibrary *makePage()
    {
        page = std::make_unique<MyVideosLibrary>(nullptr, ProjectDayClock([] { return testNow(); }, zone));
        page->resize(900, 700);
        shell->storage->reload();
        return page.get();
    }

    // A new project stamped with the local time given.
    Document *projectAt(const QDateTime &local, const QString &title)
    {
        testNow() = local.toUTC();
        Document *document = shell->storage->createDocument();
        document->setTitle(title);
        return document;
    }

    QDateTime local(int day, int hour, int minute = 0) const
    {
        return QDateTime(QDate(2026, 12, day), QTime(hour, minute), zone);
    }

    static QStringList headers(MyVideosLibrary *page)
    {
        QStringList texts;
        for (MyVideosGroupWidget *group : page->groups())
            texts << group->headerText();
        return texts;
    }

    static QStringList titlesOf(MyVideosGroupWidget *group)
    {
        QStringList titles;
        for (MyVideosClipWidget *tile : group->tiles())
            titles << tile->document()->title();
        return titles;
    }

    // What the user reads from top to bottom: each header followed by its tiles' titles.
    static QStringList pageText(MyVideosLibrary *page)
    {
        QStringList lines;
        for (MyVideosGroupWidget *group : page->groups())
            lines << group->headerText() + ": " + titlesOf(group).join(", ");
        return lines;
    }

    QTimeZone zone{QByteArrayLiteral("Europe/Moscow")};
    QThreadPool pool;
    std::unique_ptr<ThumbGenerator> generator;
    std::unique_ptr<ProjectsShellDouble> shell;
    std::unique_ptr<MyVideosLibrary> page;
};

} // namespace kvtest
