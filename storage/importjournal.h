#pragma once

#include <QString>
#include <QVector>

// What an import has put into the folder the user chose for its media, written down in the hidden
// folder the imported project is written in, so that an import cut short (the editor killed, the power
// gone) leaves nothing there that no project refers to. That folder lies outside the projects' roots,
// so the scan that deletes the hidden project folder could not know those files otherwise.
//
// The import writes each media file under a hidden name of its own ("." + the project's uuid without
// braces + "-" + a number, with the file's suffix), which no other file can bear, and gives it its
// real name only when the project is about to be listed. The journal holds the folder (written before
// the first media file, with a mark when the folder was made for the import) and, before the first of
// those renames, each renamed file's name and identity
// on the disk (device and inode). Undoing it deletes the hidden files of that uuid and each renamed
// file that is still the very file the import made: never a file that was there before (another
// identity), never through a link.
//
// Threads: used by one thread at a time (the storage's, or the import's worker for its own hidden
// names); undo may run on any thread.
class ImportJournal
{
public:
    struct PlacedFile
    {
        QString hiddenPath; // where the import wrote it
        QString path;       // the name it gets when the project is listed
        quint64 device = 0;
        quint64 inode = 0;
    };

    // The journal's own file in the project folder.
    static QString fileName();

    // The hidden name of the numbered media file of the import of this project uuid.
    static QString hiddenFileName(const QString &uuid, int number, const QString &suffix);

    ImportJournal(const QString &projectFolder, const QString &uuid);

    // Writes the journal (the uuid, the media folder and whether that folder was made for this import)
    // through to the disk, before any media file is made; 0, or the system's reason.
    int begin(const QString &mediaFolder, bool folderMadeForIt = false);
    // Adds the files about to be renamed, written through to the disk; 0, or the system's reason.
    int recordPlaced(const QVector<PlacedFile> &files);
    // Gives each hidden file its name, never replacing a file; 0, or the reason of the first that
    // could not be renamed (the ones before it keep their names: undo takes them back).
    static int giveNames(const QVector<PlacedFile> &files);

    // Deletes what the import of this uuid put into its media folder, as far as the project folder's
    // journal tells (nothing when there is no journal, or one of another project), and the media
    // folder itself when it was made for the import and is empty then.
    static void undo(const QString &projectFolder, const QString &uuid);
    // The listed project needs its journal no more (an import killed after the listing left it).
    static void forget(const QString &projectFolder);
    // Whether the project folder holds a journal.
    static bool exists(const QString &projectFolder);

private:
    QString m_path;
    QString m_uuid;
};
