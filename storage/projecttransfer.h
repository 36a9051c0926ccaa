#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class ProjectPackage;

// The rules the project export and import share, apart from the storage, the document and the
// dialogs that drive them, so that each rule can be held to its cases on its own.
//
// A package comes from outside, so the import side is written against a hostile package: it never
// overwrites a file that exists, it deletes only files it created itself, and it never lets an
// imported project point at a file of the importing user.
namespace ProjectTransfer {

// The project entry is read whole into memory; a real project file is a few megabytes, so a size
// past this is damage or hostility, refused before any allocation.
constexpr qint64 maxProjectEntrySize = 256 * 1024 * 1024;

// The progress bar's value, 0..1000, of bytesDone over total. A total of 0 (a project without
// media, a package of empty entries) gives 0, and the value never leaves the range.
int progressValue(qint64 bytesDone, qint64 total);

// True for the program's own resources (":/builtin..."), in any letter case: they ship with every
// copy of the editor and are never packed.
bool isBuiltinPath(const QString &absolutePath);

// Whether the export packs one library item. mode: 0 the whole library, 1 only items used on the
// timeline; isMediaFile: the item is a video, audio or photo.
bool isExported(int mode, bool isMediaFile, bool usedOnTimeline, const QString &absolutePath);

// The file name part of a path stored in a project, also when it was written with backslashes;
// it never carries a folder.
QString storedFileName(const QString &storedPath);

// The longest file name most Linux file systems take, in bytes of its UTF-8 form.
constexpr int maxFileNameBytes = 255;

// prefix + name, the name shortened as far as needed for the whole to take at most maxBytes in
// UTF-8: its end is cut before its suffix, which stays, and never inside a character.
QString fitFileName(const QString &prefix, const QString &name, int maxBytes);

// "00001 name": n as five zero-padded digits, a space, the file name of the stored path, shortened
// to fit maxFileNameBytes (a name legal on its own may pass the limit once the number is put before it).
QString numberedName(int n, const QString &storedPath);

struct NumberedTarget
{
    QString path;       // the numbered name the file gets when the project is listed
    QString hiddenPath; // the import's own hidden name, under which it is written until then
    // True when this call created the hidden file (empty); only such files may be deleted by a cleanup.
    bool created = false;
    // The created file's identity on the disk, by which the import's journal knows it after its rename.
    quint64 device = 0;
    quint64 inode = 0;
};

// Chooses, in folder, the first numbered name numberedName(n, storedPath) from *n on that no file
// bears, advances *n past it, and creates exclusively the hidden file of the import of this project
// uuid for that number (ImportJournal::hiddenFileName), so that no existing file (nor a link planted
// in its place) is ever opened. When the file cannot be created, created is false: the entry is then
// not copied and the probe of the missing file marks the item.
NumberedTarget createNumberedTarget(const QString &folder, const QString &storedPath, const QString &uuid, int *n);

// title, or "title (k)" for the first k = 1, 2, ... that no listed project carries (exact match).
QString uniqueTitle(const QString &title, const QStringList &existingTitles);

// The list in the import's error and warning messages: one entry as it is; more each numbered on
// its own line after a leading line break, the first ten only, then "\n..." when entries were cut.
QString listText(const QStringList &entries);

// Returns to the first entry and reads it whole into *bytes: false when it cannot be read, is
// larger than maxProjectEntrySize, or arrives short.
bool readProjectEntry(ProjectPackage &package, QByteArray *bytes);

// The data bytes of every entry from the current one to the end: the divisor of the import's
// progress. The walk leaves the package at its last whole entry, its walk state telling a clean end
// from damage; readProjectEntry returns to the first.
qint64 totalEntrySize(ProjectPackage &package);

// After an import, whether a library item's file path (or alias path) must be marked missing:
// true for every non-empty path that is not a built-in resource and is not the path the import
// itself gave the item from a package entry (importedPaths: item uuid -> that path). A package
// must not make the imported project read a file of the importing user.
bool mustMarkMissing(const QString &itemUuid, const QString &path, const QHash<QString, QString> &importedPaths);

} // namespace ProjectTransfer
