// A session that ends (logout, shutdown, `kill`) ends the editor with SIGTERM or SIGHUP: the editor
// built with its test hooks is started as a child in the test's private folders, edits its project
// without saving it, gets the signal, and must quit as a clean quit does, the edit saved.
#include "tests/app/editorprocess.h"
#include "tests/support/testenvironment.h"

#include "app/startup/quitsignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using kvtest::EditorProcess;

namespace {

// The project the hooked editor writes and opens with --kv-synthetic-project.
QString syntheticProjectFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Kelvaron Video Editor/documents_v4/{b0000000-0000-4000-8000-0000000be7c4}/document.json");
}

struct SavedProject
{
    QString title;
    QStringList clipUuids;
};

SavedProject readProject(const QString &path)
{
    QFile file(path);
    SavedProject project;
    if (!file.open(QIODevice::ReadOnly))
        return project;
    const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    project.title = top.value(QStringLiteral("Meta")).toObject().value(QStringLiteral("Title")).toString();
    const QJsonArray tracks =
        top.value(QStringLiteral("Timeline")).toObject().value(QStringLiteral("Tracks")).toArray();
    for (const QJsonValue &track : tracks) {
        for (const QJsonValue &clip : track.toObject().value(QStringLiteral("Clips")).toArray())
            project.clipUuids << clip.toObject().value(QStringLiteral("Uuid")).toString();
    }
    return project;
}

} // namespace

TEST(EditorQuitSignals, AnEditMadeBeforeTheSignalIsSavedAndTheEditorEndsAsAfterAQuit)
{
    for (const int number : {SIGTERM, SIGHUP}) {
        EditorProcess editor;
        ASSERT_TRUE(editor.start({QStringLiteral("--kv-synthetic-project=12"), QStringLiteral("--kv-edit-when-idle")}));
        const QString edited = editor.waitForLine(QStringLiteral("edited "));
        ASSERT_FALSE(edited.isEmpty()) << editor.errors().toStdString();
        const QString deletedClip = edited.mid(7);
        ASSERT_FALSE(deletedClip.isEmpty()) << edited.toStdString();
        // Before the signal the edit is in memory only: the file is the one the start-up wrote.
        const SavedProject before = readProject(syntheticProjectFile());
        ASSERT_TRUE(before.clipUuids.contains(deletedClip)) << syntheticProjectFile().toStdString();
        ASSERT_NE(before.title, QStringLiteral("Правка перед сигналом"));

        editor.signal(number);
        EXPECT_EQ(editor.waitForExit(), 0) << number << editor.errors().toStdString();
        const SavedProject after = readProject(syntheticProjectFile());
        EXPECT_EQ(after.title, QStringLiteral("Правка перед сигналом")) << number;
        EXPECT_FALSE(after.clipUuids.contains(deletedClip)) << number;
        EXPECT_EQ(after.clipUuids.size(), before.clipUuids.size() - 1) << number;
    }
}

// The handler only writes into the socket pair; the call comes on the event loop, once per signal,
// and the handlers in force before are back once the object goes.
TEST(QuitSignalsTest, EachSignalArrivesOnTheEventLoopAndTheEarlierHandlersComeBack)
{
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &before), 0);
    {
        QList<int> arrived;
        QuitSignals handlers([&arrived](int number) { arrived << number; });
        ASSERT_TRUE(handlers.isInstalled());
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        EXPECT_TRUE(arrived.isEmpty()) << "not inside the handler";
        QElapsedTimer waited;
        waited.start();
        while (arrived.size() < 2 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        EXPECT_EQ(arrived, (QList<int>{SIGTERM, SIGHUP}));
    }
    struct sigaction after = {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
