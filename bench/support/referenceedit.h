#pragma once

#include "document/document.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kvbench {

// The reference edit of the export and playback benchmarks built as a project of the editor: the
// three 10 s clips of make_media.sh one after the other, overlapping by 1 s with a dissolve over
// each overlap, the music on an audio track under the whole 28 s. Optional extras for playback: a
// black-and-white filter over the first clip and a title over its first seconds.
//
// Two layouts. The advanced one (the default) puts every other clip on the track above the main one,
// the dissolve belonging to the clip on the main track; such a project ends where its main track
// ends. The storyboard's is the project the storyboard makes and opens: every clip on the main
// track, each overlapping the next, both edges naming the dissolve clip on the transitions track,
// which carries the two clips' path. An edit of cuts (no dissolves) lays its clips end to end on
// the main track in either layout.
class ReferenceEdit
{
public:
    static constexpr double ClipSeconds = 10.0;
    static constexpr double DissolveSeconds = 1.0;
    static constexpr double Seconds = 3 * ClipSeconds - 2 * DissolveSeconds;

    struct Options
    {
        bool music = true;
        bool filterAndTitle = false;
        // The edit repeats its three clips until it is this long (0: once).
        double seconds = 0.0;
        // Exactly this many clips of clipSeconds each, cycling through the three files (0: as above).
        int clips = 0;
        double clipSeconds = 2.0;
        // How long the three files are: longer copies of them let a counted edit have longer clips.
        double mediaSeconds = ClipSeconds;
        // The files the clips cycle through (empty: c1, c2 and c3 of the media folder), each
        // mediaSeconds long.
        QStringList files;
        // A dissolve over each overlap; without, the clips follow each other in cuts.
        bool dissolves = true;
        // The storyboard's layout and project type, else the advanced one's.
        bool storyboard = false;
    };

    ReferenceEdit(const QString &mediaFolder, const Options &options);

    bool isValid() const { return m_valid; }
    Document &document() { return m_document; }
    double seconds() const { return m_seconds; }

private:
    bool build(const QString &mediaFolder, const Options &options);
    QString videoItem(const QString &path, double seconds);
    bool addDissolve(const QString &previous, const QString &clip, bool previousOnMain, double start);
    bool addFilterAndTitle(const QString &main, const QString &clip, double clipSeconds);

    Document m_document;
    double m_seconds = Seconds;
    bool m_valid = false;
};

} // namespace kvbench
