// The crash reports left on the machine: only the newest few stay, and the next start tells the user
// once that a report was written and where.
#include "tests/support/messageboxcatcher.h"

#include "app/application.h"
#include "app/crash/crashreportarchive.h"
#include "app/crash/crashreporting.h"
#include "document/settingsprovider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An ASSERT that fails here ends only this helper, not the calling case, which is marked failed
// but runs on.
void makeReport(const QDir &root, const QString &name)
{
    ASSERT_TRUE(root.mkpath(name));
    QFile file(root.filePath(name + QStringLiteral("/crash.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("signal 11 SIGSEGV\n");
}

// Runs the event loop until the boxes posted to it were answered.
void settle(const MessageBoxCatcher &boxes, int expected)
{
    QElapsedTimer waited;
    waited.start();
    // Running out of the ten seconds is no failure here, so callers check the count themselves.
    // With expected 0 this loop is skipped and only the five turns below run.
    while (boxes.texts().size() < expected && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A box that should not come would come within these turns.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

TEST(CrashReportArchiveTest, OnlyTheNewestReportsStayAndNothingElseIsTouched)
{
    QTemporaryDir scratch;
    const QDir root(scratch.path());
    // Listed oldest first. The two of 2026-12-03 differ by one second, and the later one ends in
    // the smaller number (9 against 13), so the time has to decide before the number does.
    const QStringList names{QStringLiteral("2026-12-01_10-00-00_11"), QStringLiteral("2026-12-02_10-00-00_12"),
                            QStringLiteral("2026-12-03_10-00-00_13"), QStringLiteral("2026-12-03_10-00-01_9"),
                            QStringLiteral("2026-12-05_10-00-00_15"), QStringLiteral("2026-12-06_10-00-00_16"),
                            QStringLiteral("2026-12-07_23-59-59_17")};
    // Made out of order: the names, not the making, tell the age.
    for (int i = names.size() - 1; i >= 0; --i)
        makeReport(root, names.at(i));
    // Two entries that must not count as reports: a folder with another kind of name, and a link
    // whose name looks like the newest report of all.
    ASSERT_TRUE(root.mkpath(QStringLiteral("notes")));
    ASSERT_TRUE(QFile::link(root.filePath(names.first()), root.filePath(QStringLiteral("2026-12-31_00-00-00_1"))));

    const CrashReportArchive archive(root.path());
    EXPECT_EQ(archive.reports(), names);
    archive.prune();
    // Seven reports less the two oldest: the five from 2026-12-03_10-00-00_13 on stay.
    EXPECT_EQ(archive.reports(), names.mid(2));
    EXPECT_TRUE(root.exists(QStringLiteral("notes")));
    EXPECT_FALSE(root.exists(names.at(0) + QStringLiteral("/crash.txt")));
    EXPECT_EQ(archive.newerThan(QString()), names.last());
    EXPECT_EQ(archive.newerThan(names.last()), QString());
    // Three reports are newer than names.at(3); the answer is the newest of them, not the next in
    // line.
    EXPECT_EQ(archive.newerThan(names.at(3)), names.last());
}

TEST(CrashReportArchiveTest, TheNextStartTellsOnceWhereTheNewReportIs)
{
    QTemporaryDir scratch;
    QTemporaryDir settingsDir;
    // A settings file in a fresh folder, so nothing kept from an earlier run can affect what is
    // announced.
    SettingsProvider settings(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    Application *application = Application::instance();
    application->setSettings(&settings);
    const QDir root(scratch.path());
    MessageBoxCatcher boxes;

    CrashReporting::announceEarlierReport(*application, root.path());
    settle(boxes, 0);
    EXPECT_TRUE(boxes.texts().isEmpty()) << "no report, nothing to say";

    makeReport(root, QStringLiteral("2026-12-16_08-15-00_1234"));
    CrashReporting::announceEarlierReport(*application, root.path());
    settle(boxes, 1);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts().first(),
              CrashReportArchive::noticeText(root.filePath(QStringLiteral("2026-12-16_08-15-00_1234"))));
    EXPECT_TRUE(boxes.texts().first().contains(root.filePath(QStringLiteral("2026-12-16_08-15-00_1234"))));

    CrashReporting::announceEarlierReport(*application, root.path());
    // The catcher still holds the first box, so the count is met at once and only the extra turns
    // give a second box the chance to appear.
    settle(boxes, 1);
    EXPECT_EQ(boxes.texts().size(), 1) << "told once";

    makeReport(root, QStringLiteral("2026-12-17_09-00-00_77"));
    CrashReporting::announceEarlierReport(*application, root.path());
    settle(boxes, 2);
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("2026-12-17_09-00-00_77")));
    // The application instance outlives this case but settings is a local, so the pointer is
    // cleared before settings is destroyed.
    application->setSettings(nullptr);
}
