/*
 * Tests the style flags in a fixed order, so a disabled item that is also selected gives 8.
 */
#include "uilib/lists/iconstate.h"

int iconStateFromStyleOption(QStyle::State state)
{
    if (!state.testFlag(QStyle::State_Enabled))
        return 8;
    if (state.testFlag(QStyle::State_Selected) || state.testFlag(QStyle::State_On))
        return 4;
    if (state.testFlag(QStyle::State_MouseOver))
        return 2;
    return 1;
}
