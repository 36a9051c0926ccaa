#pragma once
// The steps of a new user's walk through the editor, run by the editor built with test hooks on the
// project its start-up opened, so that a test can kill it (SIGKILL) in the middle of any of them.
// A step first brings the project to where the steps before it leave it (a step killed early left it
// short), then takes its own actions. The steps: "start" (none: the project the start-up opened),
// "add" (each file through the library's file dialog), "place" (each with a double click in the
// library), "edits" (a transition, an animated title, a filter, a crop, a speed, then an undo and a
// redo), "play" (a second), "export" (the film, through the export dialog) and "package" (from the
// projects page: the film sent out as a package, deleted, the package imported and opened; run only
// as the run's own step, never caught up). With holdAtRemoval the package step's delete holds the
// editor right after the first file removal in the film's folder (tests/app/hooked/removalhold.h)
// until a line comes on the standard input; with holdAtImport its import holds it right after the
// first file of the imported project's new folder got its name (tests/app/hooked/writehold.h). It
// reports on the standard output, one line each:
//   "step <name> <actions> [<holds>]"  the step begins (the first state and save follow); its own
//                            actions follow, and the holds among them when there are any
//   "mark <action> <n>"      its own action n (1-based) begins now
//   "current <uuid>"         after every action, the current project
//   "projects <uuid> ..."    after every action, the projects the projects page lists
//   "state <outline line>|..." after every action, the project's clips as tests/support/projectoutline.h
//                            writes them, joined by "|" ("state" alone for none)
//   "done <action> <ms>"     an action ended, this long after it began
//   "library <n>"            after every action, the items in the project's library
//   "autosave <ms>"          after every action, how long the end of the autosave's period took
//   "saved"                  the autosave's period ended after the action and the project file now
//                            holds the state reported last (the undo stack is clean)
//   "holding <entry>|..."   at the hold: the film's folder as it was before the removal, its entries
//                            relative to it; then "current", "projects", "state", "library" and
//                            "saved" as after an action, of the project the editor switched to
//   "removed <entry>"        the entry the hold's removal took; the editor now waits for a line
//   "written <folder>/<file>" at the import's hold, after "current", "projects", "state", "library" and
//                            "saved" as above: the new folder in the projects' root and its first
//                            file; the editor now waits for a line
//   "file dialog <ms>"       the file dialog took the typed answer and closed, this long after it was given
//   "answered <text>"        a message box the walk expected, answered as the walk chooses (any
//                            other box the editor's hooks report and answer themselves)
//   "step done"              every action ended
//   "step failed <why>"      an action did not end within its limit
// GUI thread only.
#include "document/docclip.h"
#include "document/uienums.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class Document;
class MainWindow;
class SimpleTimelineClipWidget;

class WalkSteps : public QObject
{
public:
    // The steps in walk order.
    static QStringList names();

    // `mediaFolder` holds the user's files (with `everyFile`, every file in it is added and placed,
    // the walk's own first); `fireAutosave` ends the autosave's period.
    WalkSteps(const QString &mediaFolder, bool everyFile, std::function<void()> fireAutosave, QObject *parent);

    // Holds the editor at the first file removal of the package step's delete (before start()).
    void setHoldAtRemoval(bool hold) { m_holdAtRemoval = hold; }
    // Holds the editor at the first file written into the imported project's folder (before start()).
    void setHoldAtImport(bool hold) { m_holdAtImport = hold; }

    // Runs the step (and what the steps before it left undone) on the event loop; "all" runs every
    // step as its own, then quits. False for an unknown name.
    bool start(const QString &step);

    // The walk's own files in the order of the film: three videos, the photo, then the music.
    static QStringList fileNames();

    // The button (1-3) the walk presses in a message box it expects at this moment; 0 for any other.
    int boxAnswer(const QString &text) const;

private:
    struct Action
    {
        QString name;
        std::function<bool()> needed; // false: already done (catching up skips it)
        std::function<void()> act;
        std::function<bool()> done;
        int limitMs = 60000;
    };

    // A step's actions; those that only look or leave the project as it was (undo and redo, play,
    // export) are left out when the step is not the run's own.
    std::vector<Action> actionsOf(const QString &step, bool own);
    void addEdits(std::vector<Action> &actions, bool own);
    void addScrollTo(std::vector<Action> &actions, const QString &file, const std::function<bool()> &needed);
    void addOpenPage(std::vector<Action> &actions, const QString &file, UiEnums::Page page,
                     const std::function<bool()> &needed);
    void addPlay(std::vector<Action> &actions);
    void addExport(std::vector<Action> &actions);
    void addPackage(std::vector<Action> &actions);
    bool begin(const QString &step);
    void answerFileDialog(const QString &path, const QString &typed);
    void clickAddFiles();
    void placeFromLibrary(const QString &name);
    SimpleTimelineClipWidget *tileOf(const DocClipPtr &clip) const;
    void next();
    void poll();
    void finishAction();
    void reportProject(Document *document);
    void holdAtFirstRemoval();
    void holdAtFirstImportedFile();

    MainWindow *window() const;
    QString mediaPath(const QString &name) const;
    QString packagePath() const;
    // The project the import added: listed now, not before it.
    QString importedUuid() const;

    QString m_mediaFolder;
    QStringList m_files;
    bool m_addAtOnce = false; // every file in one answer of the dialog, as the walk adds them
    std::function<void()> m_fireAutosave;
    std::vector<Action> m_queue;
    int m_ownFrom = 0; // the step's own actions start here in the queue
    int m_index = -1;
    bool m_quitWhenDone = false;
    bool m_holdAtRemoval = false;
    bool m_holdAtImport = false;
    int m_holds = 0;      // the holds among the queued actions
    int m_rowsBefore = 0; // the library's rows before all files were added at once
    bool m_acted = false; // the current action has been taken (its end is looked for from then on)
    QString m_filmUuid;   // the project the package step sends out and deletes
    QStringList m_listedBeforeImport;
    bool m_exported = false; // the page's export of the package returned
    bool m_deleted = false;  // the page's deletion of the film returned
    // The beginnings of the box texts the current action brings up, with the button it presses.
    QList<QPair<QString, int>> m_expectedBoxes;
    qint64 m_deadline = 0;
    QTimer m_poll;
    QElapsedTimer m_actionTime;
};
