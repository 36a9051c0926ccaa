#include <QProcess>
#include <gtest/gtest.h>

// The editor executable starts, says who it is and exits cleanly.
TEST(Smoke, TheEditorStartsAndNamesItself)
{
    QProcess editor;
    editor.start(QStringLiteral(KV_EDITOR_EXECUTABLE), QStringList());
    ASSERT_TRUE(editor.waitForFinished(60000)) << editor.errorString().toStdString();
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0);
    EXPECT_EQ(editor.readAllStandardOutput(), QByteArray("Kelvaron Video Editor " KV_APP_VERSION "\n"));
}
