#pragma once

#include "app/crash/crashreporter.h"

#include <QDateTime>

class Application;

// The start-up's crash reporting: offered for a limited period only. GUI thread only.
namespace CrashReporting {

// 15 October 2026, 00:00 local time: from then on no reporter is made.
QDateTime periodEnd();

// Before the end of the period: a reporter installed silently as "K Video Editor" with the
// application's version, the machine identifier as "m_id", JPEG screenshots and the current project's
// file attached as "Current project File" (following the application's current document); the
// application's destruction uninstalls and deletes it. From the end on: nothing, and null.
CrashReporter *setUp(Application &application, const QString &machineId, const QDateTime &now,
                     const CrashReporter::Setup &setup = CrashReporter::editorSetup());

// Keeps only the newest reports in the report root and, when a report was written since the last
// start, tells the user once (a message box posted to the event loop) that it was and where; the
// report told last is kept in the settings as "lastAnnouncedCrashReport". Whether or not reports are
// still made.
void announceEarlierReport(Application &application,
                           const QString &reportRoot = CrashReporter::editorSetup().reportRoot);

} // namespace CrashReporting
