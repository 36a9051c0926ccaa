#pragma once

#include <QString>

#include <functional>

class QAbstractItemModel;

// The folder "vtemp" in the data folder: stream copies in "mp4" of a project's "mts" media, named
// by their library items, and the file ".current" naming the project they belong to. Copies of
// another project are dropped when a project becomes current; a copy that is missing or too small
// to be whole is made again with the ffmpeg remuxer, one at a time, while a local event loop keeps
// the interface painted without user input.
//
// GUI thread only.
class TempVideos
{
public:
    // A copy of this size or smaller is taken for a broken one and made again.
    static constexpr qint64 IncompleteCopyBytes = 4096;
    // A copy that takes longer is left as the remuxer has it; the next switch tries again.
    static constexpr int RemuxTimeoutMs = 20000;

    explicit TempVideos(const QString &folder);

    // Brings the folder up to date for the project with this uuid and library (its top-level rows).
    // remuxStarting is called before each copy is made. Nothing happens when the folder can be
    // neither entered nor created.
    void update(const QString &documentUuid, const QAbstractItemModel *library,
                const std::function<void()> &remuxStarting);

    // The copy's file name for a library item: the parsed uuid in its braced form and ".mp4"; empty
    // for a text that is not a uuid. Uuids come from project files, which may come from outside:
    // only our own spelling of a parsed one names a file.
    static QString copyName(const QString &itemUuid);

private:
    QString recordedDocumentUuid() const;
    void removeCopies();
    void writeCurrent(const QString &documentUuid);
    static void remux(const QString &source, const QString &target);

    QString m_folder;
};
