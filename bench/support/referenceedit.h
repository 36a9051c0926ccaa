#pragma once

#include "document/document.h"

#include <QString>

#include <memory>

namespace kvbench {

// The reference edit of the export and playback benchmarks built as a project of the editor: the
// three 10 s clips of make_media.sh one after the other, overlapping by 1 s with a dissolve over
// each overlap (clip 2 on the track above the main one, as the storyboard lays a transition's
// partner), the music on an audio track under the whole 28 s. Optional extras for playback: a
// black-and-white filter over the first clip and a title over its first seconds.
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
    };

    ReferenceEdit(const QString &mediaFolder, const Options &options);

    bool isValid() const { return m_valid; }
    Document &document() { return m_document; }
    double seconds() const { return m_seconds; }

private:
    bool build(const QString &mediaFolder, const Options &options);
    QString videoItem(const QString &path, double seconds);

    Document m_document;
    double m_seconds = Seconds;
    bool m_valid = false;
};

} // namespace kvbench
