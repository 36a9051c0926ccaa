#pragma once

#include <QString>

// Draws a transition from the transition library for the random transition item: never "None" nor
// "Random" itself, never the same index twice in a row while there is a choice. Safe from any thread:
// the generator is Qt's thread-safe global one and the remembered index is atomic.
class TransitionRandomizer
{
public:
    // An empty string when the library holds no transition to draw.
    static QString draw();
    // The index rule alone, for a list of `count` candidates; -1 when there is none.
    static int drawIndex(int count);
    static void resetMemory();
};
