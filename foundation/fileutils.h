#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

// Folder and size helpers shared by the project storage, the favourites files and the export and
// import dialogs. None of them follows a symbolic link to a folder: a link inside a project folder
// is handled as the link itself, so that copying or deleting a project never reaches outside it.

// Creates the folder and any missing parents; true when it exists afterwards.
bool ensureDir(const QString &path);

// Copies a folder tree, hidden entries included; symbolic links are copied as links. Existing files
// in the target are not overwritten: the copy fails at the first one. Work done before a failure
// is left for the caller to remove. On a failure *error (when given) takes the system's reason
// (errno: a full disk, a missing right). A copy running on a worker can be stopped: once *stop
// (when given) is set, it fails with ECANCELED before the next entry.
bool copyDirectory(const QString &source, const QString &target, int *error = nullptr,
                   const std::atomic<bool> *stop = nullptr);

// Deletes a folder tree, hidden entries included; symbolic links are deleted, never followed. True
// when the path does not exist or the folder is gone afterwards.
bool removeDirectory(const QString &path);

// Writes a folder's own entries through to the disk (fsync of the folder): a rename or a new
// name in it survives a power cut. True when done, or when the file system has no such write.
bool flushFolder(const QString &path);

// Writes every regular file and folder of a tree through to the disk, the folder itself last.
// Links are never followed and other special files never opened, so a pipe cannot block it. True
// when each of them was written through.
bool flushTree(const QString &path);

// Gives a file or folder a new name in the same file system, never replacing what already bears
// that name; 0, or the system's reason (EEXIST when the name is taken).
int renameWithoutReplacing(const QString &from, const QString &to);

// A byte count with one decimal and its unit, without a space: "1.5КБ". The decimal separator is a
// point whatever the user's locale.
QString sizeText(quint64 bytes);
