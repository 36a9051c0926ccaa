// No project is lost when the editor dies while it saves: a child process saves a project of 2,000
// scenes over and over, and is killed (SIGKILL) at 50 moments drawn from a seeded generator; after each
// kill the project file must load, whole, as one of the saves the child reported or the one after.
#include "tests/support/syntheticproject.h"
#include "tests/support/testenvironment.h"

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
    // The child runs in folders of its own: the parent hands the project over and learns where it is.
    const QString file = bigProjectFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(qgetenv("KV_AUTOSAVE_PROJECT")), file));
    std::printf("file %s\n", file.toLocal8Bit().constData());
    std::printf("home %s\n", kvtest::testHome().toLocal8Bit().constData());
    std::fflush(stdout);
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
    // The first storage of the process names the root.
    Application::instance()->documentsStorage();
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("document.json"));
    {
        QFile out(source);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kvtest::SyntheticProject(SceneCount, 40).withMeta(BigProjectUuid, titleOfSave(0), true).toBytes());
    }
    std::mt19937 random(20261216);
    for (int kill = 0; kill < 50; ++kill) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KV_AUTOSAVE_CHILD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KV_AUTOSAVE_PROJECT"), source);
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
        QString file;
        QString home;
        auto take = [&](const QByteArray &line) {
            if (line.startsWith("saved ")) {
                lastReported = line.mid(6).toInt();
                ++seen;
            } else if (line.startsWith("file ")) {
                file = QString::fromLocal8Bit(line.mid(5));
            } else if (line.startsWith("home ")) {
                home = QString::fromLocal8Bit(line.mid(5));
            }
        };
        while (seen < savesToWait) {
            ASSERT_TRUE(child.canReadLine() || child.waitForReadyRead(60000))
                << child.readAllStandardOutput().toStdString() << child.readAllStandardError().toStdString();
            while (child.canReadLine())
                take(child.readLine().trimmed());
        }
        QThread::usleep(microseconds);
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        while (child.canReadLine())
            take(child.readLine().trimmed());
        ASSERT_FALSE(file.isEmpty());

        DocumentSerializer serializer;
        std::unique_ptr<Document> listed(serializer.loadMeta(file, nullptr));
        ASSERT_TRUE(listed) << "kill " << kill << ": " << serializer.errorText().toStdString();
        ASSERT_TRUE(serializer.load(listed.get(), file))
            << "kill " << kill << ": " << serializer.errorText().toStdString();
        const Document &loaded = *listed;
        EXPECT_EQ(loaded.clips().size(), SceneCount) << "kill " << kill;
        // The file holds the last save reported, or the one the child finished but had no time to report.
        EXPECT_TRUE(loaded.title() == titleOfSave(lastReported) || loaded.title() == titleOfSave(lastReported + 1))
            << "kill " << kill << ": " << loaded.title().toStdString() << " after save " << lastReported;
        // A killed child leaves its folders behind.
        if (home.contains(QStringLiteral("kvtest-home-")))
            QDir(home).removeRecursively();
    }
}
