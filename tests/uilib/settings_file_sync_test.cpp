// The settings file is written off the GUI thread: what a user sets is read back at once by the
// process, reaches the file whole without the GUI thread waiting for the disk, bursts of settings cost
// one write, the last setting before the object goes is kept, and a file that cannot be written is
// said in the log.
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"

#include "tests/support/processeventsuntil.h"
#include "tests/uilib/fdatasyncrecorder.h"

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

namespace {

class SettingsFileSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        if (auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance()))
            firstRun = application->firstRun();
    }
    void TearDown() override
    {
        if (auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance()))
            application->setFirstRun(firstRun);
    }

    QString fileName() const { return folder.filePath(QStringLiteral("settings.ini")); }

    // What the next start of the program reads: the file's bytes, through a QSettings on a copy of
    // them (objects of this process on the file itself share its state in memory, not the disk's).
    QVariant onDisk(const QString &key)
    {
        // Copied by hand: QFile::copy syncs its copy, which the record would count.
        QFile file(fileName());
        if (!file.open(QIODevice::ReadOnly))
            return QVariant();
        const QString copy = folder.filePath(QStringLiteral("copy%1.ini").arg(++copies));
        QFile copied(copy);
        if (!copied.open(QIODevice::WriteOnly) || copied.write(file.readAll()) < 0)
            return QVariant();
        copied.close();
        const QSettings read(copy, QSettings::IniFormat);
        return read.value(key);
    }

    bool reachesTheDisk(const QString &key, const QVariant &value)
    {
        return kvtest::processEventsUntil([&] { return onDisk(key) == value; }, 20000);
    }

    // The calls of fdatasync the GUI thread made on the folder's files, as "thread: path" lines.
    QStringList guiThreadSyncs() const
    {
        QStringList lines;
        for (const auto &call : recorder.calls()) {
            if (call.thread == guiThread)
                lines << call.path;
        }
        return lines;
    }

    QTemporaryDir folder;
    kvtest::FdatasyncRecorder recorder{folder.path()};
    const std::thread::id guiThread = std::this_thread::get_id();
    int copies = 0;
    bool firstRun = false;
};

} // namespace

TEST_F(SettingsFileSync, AValueSetIsReadAtOnceInTheProcessAndReachesTheFileWithoutTheGuiThreadWaitingForTheDisk)
{
    auto storage = std::make_unique<CSettingsStorage>(fileName(), QSettings::IniFormat);
    // Another object of the process on the same file, made before the values are set.
    const QSettings other(fileName(), QSettings::IniFormat);
    QSettings *plain = storage.get();

    storage->setLastScreen(3);
    storage->beginGroup(QStringLiteral("colors"));
    storage->setValue(QStringLiteral("title"), QStringLiteral("#ff0000"));
    storage->endGroup();
    plain->setValue(QStringLiteral("plain"), 7);

    EXPECT_EQ(other.value(QStringLiteral("lastScreen")).toInt(), 3) << "read back before any event turns";
    EXPECT_EQ(other.value(QStringLiteral("colors/title")).toString(), QStringLiteral("#ff0000"));
    EXPECT_EQ(other.value(QStringLiteral("plain")).toInt(), 7);

    EXPECT_TRUE(reachesTheDisk(QStringLiteral("lastScreen"), QStringLiteral("3")));
    EXPECT_TRUE(reachesTheDisk(QStringLiteral("colors/title"), QStringLiteral("#ff0000")));
    EXPECT_TRUE(reachesTheDisk(QStringLiteral("plain"), QStringLiteral("7")));
    EXPECT_FALSE(recorder.calls().isEmpty()) << "the file was synced to the disk";

    // A value set while the file is written, and one after it.
    storage->setLastScreen(4);
    QCoreApplication::processEvents();
    storage->setLastScreen(5);
    EXPECT_TRUE(reachesTheDisk(QStringLiteral("lastScreen"), QStringLiteral("5")));

    storage.reset();
    EXPECT_EQ(onDisk(QStringLiteral("FirstRun")), QVariant(QStringLiteral("false")));
    EXPECT_TRUE(guiThreadSyncs().isEmpty()) << guiThreadSyncs().join('\n').toStdString();
}

TEST_F(SettingsFileSync, TheLastValueSetBeforeTheObjectGoesIsInTheFile)
{
    const struct
    {
        const char *name;
        int turnsBeforeTheLastValue; // each lets the file's write begin
    } cases[] = {{"no event turns at all", 0}, {"a write under way", 1}, {"two writes asked", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = std::make_unique<CSettingsStorage>(fileName(), QSettings::IniFormat);
        storage->setLastOpenFilePath(QStringLiteral("/first/%1").arg(c.name));
        for (int turn = 0; turn < c.turnsBeforeTheLastValue; ++turn) {
            storage->setLastStyleId(QStringLiteral("style %1").arg(turn));
            QCoreApplication::processEvents();
        }
        storage->setLastScreen(c.turnsBeforeTheLastValue + 10);
        storage.reset();

        EXPECT_EQ(onDisk(QStringLiteral("lastOpenFilePath")).toString(), QStringLiteral("/first/%1").arg(c.name));
        EXPECT_EQ(onDisk(QStringLiteral("lastScreen")).toInt(), c.turnsBeforeTheLastValue + 10);
        EXPECT_EQ(onDisk(QStringLiteral("FirstRun")), QVariant(QStringLiteral("false")));
    }
    EXPECT_TRUE(guiThreadSyncs().isEmpty()) << guiThreadSyncs().join('\n').toStdString();
}

TEST_F(SettingsFileSync, ABurstOfValuesSetInOneTurnIsWrittenByOneSync)
{
    // The disk waits of one value set, then of the object going, as the reference.
    auto storage = std::make_unique<CSettingsStorage>(fileName(), QSettings::IniFormat);
    storage->setLastScreen(1);
    ASSERT_TRUE(reachesTheDisk(QStringLiteral("lastScreen"), QStringLiteral("1")));
    storage.reset();
    const int oneValue = recorder.calls().size();
    ASSERT_GT(oneValue, 0);
    recorder.clear();

    storage = std::make_unique<CSettingsStorage>(fileName(), QSettings::IniFormat);
    for (int i = 0; i < 20; ++i)
        storage->setValue(QStringLiteral("burst/key%1").arg(i), i);
    storage->setLastOpenFilePath(QStringLiteral("/burst"));
    storage->setUpdateCheckerShowedVersion(QStringLiteral("2.0"));
    ASSERT_TRUE(reachesTheDisk(QStringLiteral("updateCheckerShowedVersion"), QStringLiteral("2.0")));
    storage.reset();

    EXPECT_EQ(recorder.calls().size(), oneValue) << "22 values set in one turn cost the disk waits of one";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(onDisk(QStringLiteral("burst/key%1").arg(i)).toInt(), i);
    EXPECT_EQ(onDisk(QStringLiteral("lastOpenFilePath")).toString(), QStringLiteral("/burst"));
}

namespace {

std::mutex warningsMutex;
QStringList warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtWarningMsg)
        return;
    std::lock_guard<std::mutex> lock(warningsMutex);
    warnings << message;
}

QStringList keptWarnings()
{
    std::lock_guard<std::mutex> lock(warningsMutex);
    return warnings;
}

} // namespace

TEST_F(SettingsFileSync, AFileThatCannotBeWrittenIsSaidInTheLogWithItsName)
{
    // Its folder's place is taken by a file, which no user, not even the superuser, can write into.
    const QString blocked = folder.filePath(QStringLiteral("blocked"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString unwritable = blocked + QStringLiteral("/settings.ini");
    {
        std::lock_guard<std::mutex> lock(warningsMutex);
        warnings.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    auto storage = std::make_unique<CSettingsStorage>(unwritable, QSettings::IniFormat);
    storage->setLastScreen(2);
    const bool said = kvtest::processEventsUntil([&] { return keptWarnings().filter(unwritable).size() == 1; }, 20000);
    EXPECT_EQ(storage->lastScreen(), 2) << "kept in memory";
    storage.reset();
    qInstallMessageHandler(previous);

    EXPECT_TRUE(said) << keptWarnings().join('\n').toStdString();
    // The value set and the first-run flag at the end: each asked write is said.
    EXPECT_EQ(keptWarnings().filter(unwritable).size(), 2) << keptWarnings().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(unwritable));
}
