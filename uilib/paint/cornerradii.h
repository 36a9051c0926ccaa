/*
 * Carries one radius per corner and can tell whether they agree, which lets drawing code take a
 * simpler route for a uniform outline.
 */
#pragma once

// The four corner radii of a rounded outline, in logical pixels.
struct CornerRadii
{
    int topLeft = 0;
    int topRight = 0;
    int bottomRight = 0;
    int bottomLeft = 0;

    CornerRadii() = default;
    explicit CornerRadii(int all)
        : topLeft(all)
        , topRight(all)
        , bottomRight(all)
        , bottomLeft(all)
    {
    }
    // The order runs clockwise from the top left; swapping the last two mirrors the lower corners.
    CornerRadii(int tl, int tr, int br, int bl)
        : topLeft(tl)
        , topRight(tr)
        , bottomRight(br)
        , bottomLeft(bl)
    {
    }

    bool allEqual() const { return topLeft == topRight && topRight == bottomRight && bottomRight == bottomLeft; }
    bool operator==(const CornerRadii &o) const
    {
        return topLeft == o.topLeft && topRight == o.topRight && bottomRight == o.bottomRight &&
               bottomLeft == o.bottomLeft;
    }
    bool operator!=(const CornerRadii &o) const { return !(*this == o); }
};
