#pragma once

#include <QString>

// Draws a motion effect for the random animation item: an effect of the motion folder, never
// "No effect" nor "Random" itself, never the same index twice in a row while there is a choice. Safe
// from any thread: the generator is Qt's thread-safe global one and the remembered index is atomic.
class MotionRandomizer
{
public:
    static const QString MotionFolderUuid;

    // An empty string when the effects library holds no motion effect to draw.
    static QString draw();
    static void resetMemory();
};
