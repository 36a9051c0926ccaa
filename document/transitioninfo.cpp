/*
 * Prints a transition on one line, cutting both ids to 12 characters and showing "not set" for an
 * empty neighbour.
 */
#include "document/transitioninfo.h"

#include <QDebug>

QDebug operator<<(QDebug debug, const TransitionInfo &info)
{
    // Restores the caller's quoting and spacing settings when this returns.
    QDebugStateSaver saver(debug);
    const QString neighbour = info.overlappedClip.isEmpty() ? QStringLiteral("not set")
                                                            : info.overlappedClip.left(12) + QStringLiteral("...");
    debug.noquote().nospace() << "TransitionInfo("
                              << ", dur: " << info.dur.toString() << ", libUuid: " << info.libUuid.left(12) << "..."
                              << ", overlappedClip: " << neighbour;
    return debug;
}
