#pragma once

class QMargins;

// A message overlay placed over another widget and hidden after a delay: the theme sets where it sits
// and how long it stays, by its style type, besides the look of its face.
class IThemedOverlay
{
public:
    virtual ~IThemedOverlay() = default;

    // Qt alignment flags of the overlay within its anchor's rectangle.
    virtual void setAlignment(int alignment) = 0;
    virtual void setHideDelay(int ms) = 0;
    // Taken off the anchor's rectangle before the overlay is aligned in it.
    virtual void setPlacementMargins(const QMargins &margins) = 0;
};
