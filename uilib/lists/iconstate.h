#pragma once

#include <QStyle>

// The icon state (1 normal, 2 hover, 4 pressed, 8 disabled) that an item in a style option's state is
// drawn with: disabled wins, then selected or on, then the mouse over it.
int iconStateFromStyleOption(QStyle::State state);
