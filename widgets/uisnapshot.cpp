/*
 * Registers the snapshot type with Qt once, through a static local.
 */
#include "widgets/uisnapshot.h"

void UiSnapshot::registerMetaType()
{
    static const int id = qRegisterMetaType<UiSnapshot>("UiSnapshot");
    Q_UNUSED(id)
}
