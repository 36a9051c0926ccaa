// The editor's start-up, run as the user runs it: the editor built with its test hooks is started as
// a child process in the test's private folders. The cases on a real X server carry the xvfb label.
#include "tests/app/editorprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

using kvtest::EditorProcess;

namespace {

// Looked up through the generic data location, which unlike the application one does not take in
// the name of the running program, here the test's own.
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Kelvaron Video Editor");
}

// Looks one level deep: a folder directly under the root counts only if it holds a document.json.
// A root that does not exist yet gives an empty list, not an error.
QStringList projectFiles()
{
    QStringList files;
    const QDir root(dataFolder() + QStringLiteral("/documents_v4"));
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = root.filePath(folder + QStringLiteral("/document.json"));
        if (QFileInfo::exists(file))
            files << file;
    }
    return files;
}

} // namespace

// Graphics the editor cannot work without are checked before any library or window is made.
TEST(EditorStartup, AMissingCapabilityOrEngineEndsTheStartWithOne)
{
    const struct
    {
        QStringList arguments;
        QString box; // empty: no box at all
    } cases[] = {
        {{QStringLiteral("--kv-capabilities=39")},
         QStringLiteral("Аппаратное ускорение OpenGL 3.3 не поддерживается на этом компьютере.")},
        {{QStringLiteral("--kv-capabilities=2")},
         QStringLiteral("Не удалось инициализировать критический компонент. Убедитесь, что установлены последние "
                        "версии видеодрайверов и обновления ОС.")},
        {{QStringLiteral("--kv-engine-fails")}, QString()},
    };
    for (const auto &c : cases) {
        // A fresh child for each case. If an assertion leaves the test early, the destructor kills
        // a child that still runs.
        EditorProcess editor;
        ASSERT_TRUE(editor.start(c.arguments));
        // This comes before the checks on lines(): nothing else here reads the child's output, and
        // waitForExit gathers it once the child has ended. A crash or a timeout gives -1, so
        // neither can pass for the expected 1.
        EXPECT_EQ(editor.waitForExit(), 1) << c.arguments.join(' ').toStdString() << editor.errors().toStdString();
        // The whole list is compared, so a missing box, a second one or another text fails. With
        // --kv-engine-fails the expected list stays empty, and a box of any kind fails.
        QStringList boxes = editor.lines().filter(QRegularExpression(QStringLiteral("^box ")));
        QStringList expected;
        if (!c.box.isEmpty())
            expected << QStringLiteral("box ") + c.box;
        EXPECT_EQ(boxes, expected) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(editor.lines().filter(QRegularExpression(QStringLiteral("^(loop|painted)"))).isEmpty())
            << "no event loop, no main window";
    }
}

class EditorStartupOnX11 : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running. A run on another platform thus
    // shows as failed, not as passed or skipped.
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
    }
};

TEST_F(EditorStartupOnX11, TheSplashHandsOverToThePaintedMainWindowWithAProjectOpen)
{
    EditorProcess editor;
    ASSERT_TRUE(editor.start({QStringLiteral("--kv-quit-when-idle")}));
    // waitForLine drops past the lines it reads on the way, so these three waits also check the
    // order: a "painted" sent before the splash line would be used up here and the next wait would
    // come back empty.
    EXPECT_EQ(editor.waitForLine(QStringLiteral("splash")), QStringLiteral("splash shown"));
    EXPECT_EQ(editor.waitForLine(QStringLiteral("painted")), QStringLiteral("painted"));
    EXPECT_EQ(editor.waitForLine(QStringLiteral("idle")), QStringLiteral("idle"));
    EXPECT_EQ(editor.waitForExit(), 0);
    // Reading the error output empties it, so it is kept for both the check and the failure
    // message.
    const QByteArray errors = editor.errors();
    EXPECT_FALSE(errors.contains("Type conversion already registered")) << "a start prints no Qt warning of ours\n"
                                                                        << errors.toStdString();
    // Files are looked at only after the child has ended, since the project is saved on quit.
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + QStringLiteral("/settings.ini")));
    EXPECT_FALSE(projectFiles().isEmpty()) << "a first start creates a project and saves it on quit";
}

// The first editor gets no quit option and must still be running when the second starts; its
// destructor ends it.
TEST_F(EditorStartupOnX11, ASecondStartHandsOverAndTheFirstComesUp)
{
    EditorProcess first;
    ASSERT_TRUE(first.start({QStringLiteral("--kv-decoy-window")}));
    ASSERT_EQ(first.waitForLine(QStringLiteral("idle")), QStringLiteral("idle")) << first.errors().toStdString();
    // Another window is active, as when the user works in another program.
    ASSERT_EQ(first.waitForLine(QStringLiteral("decoy")), QStringLiteral("decoy 1"));

    EditorProcess second;
    ASSERT_TRUE(second.start());
    EXPECT_EQ(second.waitForExit(), 0) << second.errors().toStdString();
    EXPECT_TRUE(second.lines().filter(QRegularExpression(QStringLiteral("^(splash|painted)"))).isEmpty())
        << "the second start shows nothing";
    // A line the first editor wrote while the second was still being waited for is not lost: it
    // stays unread in the first's pipe or buffer until this call.
    EXPECT_EQ(first.waitForLine(QStringLiteral("raised")), QStringLiteral("raised 1"));
}

// The counterpart of the hand-over above: the same second start, but with a first instance that is
// alive and silent, must end with 1 instead of 0.
TEST_F(EditorStartupOnX11, ASecondStartThatCannotDeliverExitsWithOne)
{
    EditorProcess first;
    ASSERT_TRUE(first.start());
    ASSERT_EQ(first.waitForLine(QStringLiteral("idle")), QStringLiteral("idle")) << first.errors().toStdString();
    // A first instance that hangs holds its lock and socket but never answers.
    first.signal(SIGSTOP);

    EditorProcess second;
    ASSERT_TRUE(second.start());
    // The second start has to give up by itself within waitForExit's default 60 seconds; if it
    // waited on the stopped process for longer, the result would be -1.
    EXPECT_EQ(second.waitForExit(), 1) << second.errors().toStdString();
    // Lets the first run again before it is destroyed. Should an assertion return before this
    // line, the destructor sends SIGCONT itself ahead of the kill.
    first.signal(SIGCONT);
}

TEST_F(EditorStartupOnX11, TheLockOfAKilledInstanceDoesNotBlockTheNextStart)
{
    {
        EditorProcess killed;
        ASSERT_TRUE(killed.start());
        ASSERT_EQ(killed.waitForLine(QStringLiteral("idle")), QStringLiteral("idle")) << killed.errors().toStdString();
        // SIGKILL cannot be caught, so the editor gets no chance to clean up what it holds on
        // disk.
        killed.signal(SIGKILL);
        // Death by a signal counts as a crash exit, hence -1. The wait also makes sure the process
        // is gone before the next one starts, which would otherwise meet a live instance.
        EXPECT_EQ(killed.waitForExit(), -1);
    }
    EditorProcess next;
    ASSERT_TRUE(next.start({QStringLiteral("--kv-quit-when-idle")}));
    // Reaching idle shows that this start came up as an editor of its own; exit code 0 alone would
    // not, as a start that hands over to a running instance also ends with 0.
    EXPECT_EQ(next.waitForLine(QStringLiteral("idle")), QStringLiteral("idle")) << next.errors().toStdString();
    EXPECT_EQ(next.waitForExit(), 0);
}
