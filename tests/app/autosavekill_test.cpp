// No project is lost when the editor dies while it saves: a child process saves a project of 2,000
// scenes over and over, and is killed (SIGKILL) at 50 moments drawn from a seeded generator; after each
// kill the project file must load, whole, as one of the saves the child reported or the one after.
#include "tests/support/syntheticproject.h"

#include "app/application.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "storage/documentserializer.h"
#include "storage/documentsstorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

const QString BigProjectUuid = QStringLiteral("{b0000000-0000-4000-8000-00000000c1d5}");
constexpr int SceneCount = 2000;

QString bigProjectFile()
{
    return DocumentsStorage::storageRoot() + QLatin1Char('/') + BigProjectUuid + QStringLiteral("/document.json");
}

QString titleOfSave(int number)
{
    return QStringLiteral("Сохранение %1").arg(number);
}

} // namespace

// The child: opens the big project and saves it until it is killed, reporting each finished save.
TEST(AutosaveChild, SaveTheBigProjectOverAndOver)
{
    if (qgetenv("KV_AUTOSAVE_CHILD") != "1")
        FAIL() << "runs only as the child of AutosaveKill";
    QTemporaryDir settingsDir;
    SettingsProvider settings(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
    Application *app = Application::instance();
    app->setSettings(&settings);
    DocumentsStorage *storage = app->documentsStorage();
    storage->reload();
    Document *project = nullptr;
    for (Document *document : storage->documents())
        project = document->uuid() == BigProjectUuid ? document : project;
    ASSERT_NE(project, nullptr);
    app->setCurrentDocument(project);
    ASSERT_EQ(app->currentDocument(), project);
    for (int number = 1; number < 100000; ++number) {
        project->setTitle(titleOfSave(number));
        app->saveCurrentDocument();
        std::printf("saved %d\n", number);
        std::fflush(stdout);
    }
    app->setSettings(nullptr);
}

TEST(AutosaveKill, AKillDuringASaveLeavesTheLastSavedProjectLoadable)
{
    const QString file = bigProjectFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kvtest::SyntheticProject(SceneCount, 40).withMeta(BigProjectUuid, titleOfSave(0), true).toBytes());
    }
    std::mt19937 random(20261216);
    for (int kill = 0; kill < 50; ++kill) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KV_AUTOSAVE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=AutosaveChild.SaveTheBigProjectOverAndOver")});
        ASSERT_TRUE(child.waitForStarted(30000));
        // At least one save of this run has finished; then the kill comes a drawn number of saves and
        // microseconds later, so that it lands anywhere in a save.
        const int savesToWait = 1 + int(random() % 3);
        const unsigned long microseconds = random() % 150000;
        int lastReported = -1;
        int seen = 0;
        while (seen < savesToWait) {
            ASSERT_TRUE(child.canReadLine() || child.waitForReadyRead(60000))
                << child.readAllStandardError().toStdString();
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith("saved ")) {
                    lastReported = line.mid(6).toInt();
                    ++seen;
                }
            }
        }
        QThread::usleep(microseconds);
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("saved "))
                lastReported = line.mid(6).toInt();
        }

        DocumentSerializer serializer;
        Document loaded(DocType::Pro, 16.0 / 9.0);
        ASSERT_TRUE(serializer.load(&loaded, file)) << "kill " << kill << ": " << serializer.errorText().toStdString();
        EXPECT_EQ(loaded.clips().size(), SceneCount) << "kill " << kill;
        // The file holds the last save reported, or the one the child finished but had no time to report.
        EXPECT_TRUE(loaded.title() == titleOfSave(lastReported) || loaded.title() == titleOfSave(lastReported + 1))
            << "kill " << kill << ": " << loaded.title().toStdString() << " after save " << lastReported;
    }
}
