#pragma once
// The fonts installed on the system, face by face, as fontconfig's system set holds them: the fonts
// of the configured folders (the system's and the user's), without the application's own fonts that
// the program adds for itself. Each face is a real file (or a named instance of a variable font), so
// its weight and slant are what the font was designed with, never a simulation.
//
// Reads fontconfig's current configuration (the one Qt uses too). GUI thread only: fontconfig may
// rebuild its configuration when told the folders changed.

#include <QString>
#include <QVector>

struct SystemFontFace
{
    // The face's family by its English name, else by its first name.
    QString family;
    // OpenType weight class (400 regular, 700 bold); 0 when the face has a range (a variable font's
    // master, which its named instances describe).
    int weight = 0;
    // Italic or oblique.
    bool italic = false;
    // A font whose character map is a symbol map.
    bool symbol = false;
    // The font's own sample text (OpenType name 19), English else the first one; empty when none.
    QString sampleText;
};

class SystemFontCollection
{
public:
    // Every face of the system set, in fontconfig's order. Faces without a family name are left out.
    static QVector<SystemFontFace> faces();
    // The sample text of one face of a TrueType or OpenType file (index: the face in a collection);
    // empty for other formats, for a file that cannot be read, and for a face without one.
    static QString sampleText(const QString &filePath, int faceIndex);
};
