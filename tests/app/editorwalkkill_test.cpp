// Nothing saved is lost when the editor is killed at any moment of a new user's walk: each step of the
// walk (the start, adding the files, placing them, the edits with an undo and a redo, playing,
// exporting, and from the projects page the film sent out as a package, deleted, imported back and
// opened) runs in the editor built with test hooks, which is killed (SIGKILL) as it begins an action
// drawn from a seeded generator, right after the first file of the film's folder went in its deletion
// (the editor holds there, tests/app/hooked/removalhold.h), right after the imported project's file
// was written, its media still under the import's hidden names (tests/app/hooked/writehold.h), or once
// the step is done; the next start must open the project the last save wrote, whole: the project file
// parses, and the project holds the clips of the last save (or of a later state the editor reached),
// with no fewer library items; the projects page lists every project the editor had listed (but the
// film once its deletion began: it is then either gone from the list or listed whole, its folder
// holding every entry it held), and any other project it lists is the imported film whole; the folder
// the import was writing is either that project's or gone, and the folder it copied the media into
// holds only files of listed projects. Between the steps the editor's own reports say what it did and
// when the autosave wrote the project; the parent waits only on them.
//
// The child plays and encodes in real time, so the case runs alone (app.EditorWalkKill).

// Only where the editor with its test hooks is built (not in the sanitizer builds).
#ifdef KV_HAS_HOOKED_EDITOR

#include "app/application.h"
#include "document/document.h"
#include "library/medialibrarymodel.h"
#include "storage/documentserializer.h"
#include "storage/documentsstorage.h"
#include "tests/app/editorprocess.h"
#include "tests/storage/projectfixture.h"
#include "tests/support/privatepulseserver.h"
#include "tests/support/projectoutline.h"
#include "tests/support/walkmedia.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <random>

namespace {

// The walk's steps in order (tests/app/hooked/walksteps.cpp) and the start-up's reports that mark
// the moments of the first one.
const QStringList Steps{"start", "add", "place", "edits", "play", "export", "package"};
const QStringList StartMoments{"loop", "painted", "idle"};

QStringList outlineOf(const QString &stateLine)
{
    const QString joined = stateLine.mid(QStringLiteral("state").size()).trimmed();
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('|'));
}

// What the children said about the project so far.
struct Saved
{
    QString uuid;                    // of the project the last save wrote; empty before any
    std::vector<QStringList> states; // the last saved state, then every state reported after it
    int library = 0;                 // library items at the last save
    int lastLibrary = 0;

    void take(const QString &line, const QString &currentUuid)
    {
        if (line == QLatin1String("state") || line.startsWith(QLatin1String("state ")))
            states.push_back(outlineOf(line));
        else if (line.startsWith(QLatin1String("library ")))
            lastLibrary = line.mid(8).toInt();
        else if (line == QLatin1String("saved")) {
            states = {states.empty() ? QStringList() : states.back()};
            library = lastLibrary;
            uuid = currentUuid;
        }
    }

    bool holds(const QStringList &outline) const
    {
        if (uuid.isEmpty())
            return outline.isEmpty();
        return std::find(states.begin(), states.end(), outline) != states.end();
    }
};

// What the children said about the list of projects, and how far the package step went.
struct Listed
{
    QStringList last;        // the projects listed after the last action reported
    QSet<QString> ever;      // every project listed after any action
    QString film;            // the project current when the package step began
    QStringList filmOutline; // its clips then
    QStringList filmHeld;    // its folder's entries when the first of them went (none before that)
    QString importFolder;    // the folder the import was writing when it held (none before that)
    bool deleteBegun = false;
    bool importBegun = false;

    void take(const QString &line, const QString &step, const QString &currentUuid)
    {
        if (line.startsWith(QLatin1String("projects"))) {
            last = line.mid(QStringLiteral("projects").size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &uuid : qAsConst(last))
                ever.insert(uuid);
        } else if (step == QLatin1String("package") && film.isEmpty() &&
                   (line == QLatin1String("state") || line.startsWith(QLatin1String("state ")))) {
            film = currentUuid;
            filmOutline = outlineOf(line);
        } else if (line.startsWith(QLatin1String("holding "))) {
            filmHeld = line.mid(8).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        } else if (line.startsWith(QLatin1String("written "))) {
            importFolder = line.mid(8).section(QLatin1Char('/'), 0, 0);
        } else if (line.startsWith(QLatin1String("mark delete project"))) {
            deleteBegun = true;
        } else if (line.startsWith(QLatin1String("mark import package"))) {
            importBegun = true;
        }
    }
};

// The project as the next start reads it from its folder; null with a failure when it does not read.
std::unique_ptr<Document> projectOnDisk(const QString &uuid)
{
    const QString file = DocumentsStorage::storageRoot() + QLatin1Char('/') + uuid + QStringLiteral("/document.json");
    DocumentSerializer serializer;
    std::unique_ptr<Document> loaded(serializer.loadMeta(file, nullptr));
    if (!loaded || !serializer.load(loaded.get(), file)) {
        ADD_FAILURE() << "the listed project " << uuid.toStdString()
                      << " does not read: " << serializer.errorText().toStdString();
        return nullptr;
    }
    return loaded;
}

QStringList outlineOnDisk(const QString &uuid)
{
    const std::unique_ptr<Document> loaded = projectOnDisk(uuid);
    return loaded ? kvtest::projectOutline(*loaded) : QStringList();
}

// The files the projects' libraries refer to.
QSet<QString> libraryFilesOf(const QStringList &uuids)
{
    QSet<QString> files;
    for (const QString &uuid : uuids) {
        const std::unique_ptr<Document> loaded = projectOnDisk(uuid);
        MediaLibraryModel *library = loaded ? loaded->libraryModel() : nullptr;
        for (int row = 0; library && row < library->rowCount(); ++row)
            files.insert(library->item(library->index(row, 0)).file.absoluteFilePath());
    }
    return files;
}

std::string joined(const QStringList &lines)
{
    return lines.join(QStringLiteral("\n    ")).toStdString();
}

// The entries of the project's folder that are not there.
QStringList missingFromFolder(const QString &uuid, const QStringList &entries)
{
    const QDir folder(DocumentsStorage::storageRoot() + QLatin1Char('/') + uuid);
    QStringList missing;
    for (const QString &entry : entries) {
        if (!QFileInfo::exists(folder.filePath(entry)))
            missing << entry;
    }
    return missing;
}

// The projects page after the last start: every project listed before the kill is still there (the
// film may be gone once its deletion began, or listed as it was), every project reads, and one the
// walk never saw listed can only be the imported film, whole.
void checkListedAfterRestart(const Listed &before, const QStringList &after, const QString &importFolder)
{
    for (const QString &uuid : before.last) {
        if (uuid == before.film && before.deleteBegun)
            continue;
        EXPECT_TRUE(after.contains(uuid)) << "the project " << uuid.toStdString() << " was lost";
    }
    for (const QString &uuid : after) {
        const QStringList outline = outlineOnDisk(uuid);
        if (uuid == before.film && before.deleteBegun) {
            EXPECT_EQ(joined(outline), joined(before.filmOutline))
                << "the deleted project is listed again, not as it was";
            const QStringList missing = missingFromFolder(uuid, before.filmHeld);
            EXPECT_TRUE(missing.isEmpty())
                << "the deleted project is listed again with its folder partly gone, without "
                << missing.join(QStringLiteral(", ")).toStdString();
        }
        if (before.ever.contains(uuid))
            continue;
        EXPECT_TRUE(before.importBegun) << "a project nobody made: " << uuid.toStdString();
        EXPECT_EQ(joined(outline), joined(before.filmOutline))
            << "the imported project " << uuid.toStdString() << " is not whole";
    }
    // What the import had written of its folder is a listed project's whole folder, or nothing.
    if (!before.importFolder.isEmpty()) {
        const QString folder = DocumentsStorage::storageRoot() + QLatin1Char('/') + before.importFolder;
        EXPECT_TRUE(after.contains(before.importFolder) || !QFileInfo::exists(folder))
            << "the import's folder " << before.importFolder.toStdString()
            << " is left behind without a listed project";
    }
    // The folder the import copied the media into (empty before it) holds only files a listed project
    // refers to: none of the import's hidden files, nor files a project cut short would have had.
    const QSet<QString> referred = libraryFilesOf(after);
    const QFileInfoList left =
        QDir(importFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : left) {
        EXPECT_TRUE(referred.contains(file.absoluteFilePath()))
            << "the import left " << file.fileName().toStdString() << " in the chosen folder, which no project uses";
    }
}

} // namespace

TEST(EditorWalkKill, AKillAtAnyMomentOfEachStepLosesNothingThatWasSaved)
{
    kvtest::PrivatePulseServer pulse;
    ASSERT_TRUE(pulse.start()) << "the sound server of the case did not start";
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    ASSERT_TRUE(walkmedia::write(media.path())) << "the ffmpeg program could not make the media";
    // The children share this process's data folder (the first storage of the process names its root).
    Application::instance()->documentsStorage();
    // The project files read here hold titles, filters and transitions, whose presets the editor's
    // start-up knows: without them the reader would leave those scenes out.
    kvtest::fillPresetLibraries();

    // The default seed draws, among others, the kill at the hold inside the import's writing of the
    // project's folder (seeds 1, 9, 10 and 12 draw the one inside the film's deletion).
    const unsigned seed =
        qEnvironmentVariableIsSet("KV_WALK_KILL_SEED") ? qEnvironmentVariable("KV_WALK_KILL_SEED").toUInt() : 20261225u;
    std::cout << "[ seed     ] " << seed << " (KV_WALK_KILL_SEED)" << std::endl;
    std::mt19937 random(seed);

    Saved saved;
    Listed listed;
    for (int step = 0; step <= Steps.size(); ++step) {
        const bool last = step == Steps.size();
        const QString name = last ? QStringLiteral("reopen") : Steps.at(step);
        QStringList arguments{QStringLiteral("--kv-report-project")};
        if (last)
            arguments << QStringLiteral("--kv-quit-when-idle");
        else
            arguments << QStringLiteral("--kv-walk-step=") + name << QStringLiteral("--kv-walk-media=") + media.path()
                      << QStringLiteral("--kv-walk-hold-at-removal") << QStringLiteral("--kv-walk-hold-at-import");
        kvtest::EditorProcess editor;
        ASSERT_TRUE(editor.start(arguments)) << name.toStdString();

        QString currentUuid;
        bool reopenedChecked = false;
        QStringList reopenedClips;  // the "clip" lines of the report, for the last start
        QStringList reopenedListed; // its "listed" lines
        int killAt = -1; // the moment drawn: the n-th mark or hold in their order, or the last for the step's end
        int moments = 0;
        bool killed = false;
        // Each report line in turn; true once the editor is to be killed.
        const auto take = [&](const QString &line) -> bool {
            if (line.startsWith(QLatin1String("project ")) && line != QLatin1String("project end")) {
                currentUuid = line.section(QLatin1Char(' '), 1, 1);
                if (!saved.uuid.isEmpty()) {
                    EXPECT_EQ(currentUuid, saved.uuid) << "the start after " << Steps.at(step - 1).toStdString()
                                                       << " opened another project than the one saved";
                }
            } else if (line.startsWith(QLatin1String("clip "))) {
                reopenedClips << line.mid(5);
            } else if (line.startsWith(QLatin1String("listed "))) {
                reopenedListed << line.mid(7);
            } else if (line.startsWith(QLatin1String("current "))) {
                currentUuid = line.mid(8);
            } else if (line.startsWith(QLatin1String("box "))) {
                ADD_FAILURE() << name.toStdString() << ": a message box: " << line.toStdString();
            } else if (line.startsWith(QLatin1String("step failed"))) {
                ADD_FAILURE() << name.toStdString() << ": " << line.toStdString() << "\n"
                              << editor.errors().toStdString();
                return true;
            } else if (!reopenedChecked && (line == QLatin1String("state") || line.startsWith("state "))) {
                // The first state a step reports is the project its start opened.
                reopenedChecked = true;
                EXPECT_TRUE(saved.holds(outlineOf(line)))
                    << "the start of " << name.toStdString() << " opened\n    " << joined(outlineOf(line))
                    << "\nafter a save of\n    " << joined(saved.states.empty() ? QStringList() : saved.states.front());
            } else if (line.startsWith(QLatin1String("library ")) && step > 0 && moments == 0) {
                EXPECT_GE(line.mid(8).toInt(), saved.library) << "library items lost before " << name.toStdString();
            }
            saved.take(line, currentUuid);
            listed.take(line, name, currentUuid);
            if (line.startsWith(QLatin1String("step ")) && !line.startsWith(QLatin1String("step done")) &&
                !line.startsWith(QLatin1String("step failed")) && step > 0) {
                const int marks = line.section(QLatin1Char(' '), 2, 2).toInt();
                const int holds = line.section(QLatin1Char(' '), 3, 3).toInt();
                killAt = 1 + int(random() % unsigned(marks + holds + 1));
                std::cout << "[ kill     ] " << name.toStdString() << " at moment " << killAt << " of "
                          << marks + holds + 1 << std::endl;
            }
            const bool moment =
                step == 0 ? StartMoments.contains(line) || line == QLatin1String("step done")
                          : line.startsWith(QLatin1String("mark ")) || line.startsWith(QLatin1String("removed ")) ||
                                line.startsWith(QLatin1String("written ")) || line == QLatin1String("step done");
            if (moment)
                ++moments;
            return killAt > 0 && moments == killAt;
        };
        if (step == 0) {
            killAt = 1 + int(random() % unsigned(StartMoments.size() + 1));
            std::cout << "[ kill     ] start at moment " << killAt << " of " << StartMoments.size() + 1 << std::endl;
        }
        if (last) {
            const QString line = editor.waitForLine(QStringLiteral("project "), 90000);
            ASSERT_FALSE(line.isEmpty()) << "the last start reported no project: " << editor.errors().toStdString();
            take(line);
            for (QString next = editor.waitForLine(QString(), 30000); !next.isEmpty() && next != "project end";
                 next = editor.waitForLine(QString(), 30000))
                take(next);
            EXPECT_TRUE(saved.holds(reopenedClips))
                << "the last start opened\n    " << joined(reopenedClips) << "\nafter a save of\n    "
                << joined(saved.states.empty() ? QStringList() : saved.states.front());
            checkListedAfterRestart(listed, reopenedListed, media.path() + QStringLiteral("/imported"));
            EXPECT_EQ(editor.waitForExit(60000), 0) << editor.errors().toStdString();
            break;
        }
        while (!killed) {
            const QString line = editor.waitForLine(QString(), name == "export" ? 240000 : 120000);
            ASSERT_FALSE(line.isEmpty()) << name.toStdString() << ": the editor ended or fell silent after "
                                         << editor.lines().mid(editor.lines().size() - 5).join(" / ").toStdString()
                                         << "\n"
                                         << editor.errors().toStdString();
            killed = take(line);
            // A hold the draw passed by: the editor goes on with the deletion or the import.
            if (!killed && (line.startsWith(QLatin1String("removed ")) || line.startsWith(QLatin1String("written ")))) {
                editor.process().write("go\n");
                ASSERT_TRUE(editor.process().waitForBytesWritten(10000));
            }
        }
        editor.signal(SIGKILL);
        ASSERT_TRUE(editor.process().waitForFinished(30000));
        // What it reported before it died.
        while (editor.process().canReadLine())
            take(QString::fromUtf8(editor.process().readLine()).trimmed());
        ASSERT_FALSE(HasFailure()) << "seed " << seed;

        // The file the next start reads parses (what it holds, the next start reports).
        if (!saved.uuid.isEmpty()) {
            const QString file =
                DocumentsStorage::storageRoot() + QLatin1Char('/') + saved.uuid + QStringLiteral("/document.json");
            DocumentSerializer serializer;
            std::unique_ptr<Document> loaded(serializer.loadMeta(file, nullptr));
            ASSERT_TRUE(loaded) << name.toStdString() << ": " << serializer.errorText().toStdString();
            ASSERT_TRUE(serializer.load(loaded.get(), file))
                << name.toStdString() << ": " << serializer.errorText().toStdString();
        }
    }
}

#endif // KV_HAS_HOOKED_EDITOR
