/*
 * Ties crash reporting to the application's life. setUp() makes a reporter, keeps its project
 * attachment current through a signal and leaves its deletion to the application's destruction.
 * announceEarlierReport() works separately on the report folders of earlier runs and uses the
 * settings to avoid telling of one twice.
 */
#include "app/crash/crashreporting.h"

#include "app/application.h"
#include "app/crash/crashreportarchive.h"
#include "app/startup/productsettings.h"
#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"

#include <QSettings>
#include <QTimer>

namespace CrashReporting {

QDateTime periodEnd()
{
    return QDateTime(QDate(2026, 10, 15), QTime(0, 0), Qt::LocalTime);
}

CrashReporter *setUp(Application &application, const QString &machineId, const QDateTime &now,
                     const CrashReporter::Setup &setup)
{
    // The end itself is already outside the period: at exactly 00:00 no reporter is made.
    if (now >= periodEnd())
        return nullptr;
    auto *reporter = new CrashReporter(setup);
    // A handler that cannot be installed leaves the editor without reports, and says nothing.
    reporter->install(ProductSettings::crashReportApplicationName(), application.version(), true);
    reporter->setProperty(QStringLiteral("m_id"), machineId);
    reporter->setScreenshotJpeg(true);
    QObject::connect(
        &application, &Application::currentDocumentPathChanged, &application,
        [reporter](const QString &path) { reporter->attachFile(path, QStringLiteral("Current project File")); });
    // The returned pointer is not the caller's to delete, since this handler does it. The signal
    // comes from QObject's destructor, when the Application part is already gone, so only the
    // reporter is touched.
    QObject::connect(&application, &QObject::destroyed, [reporter] {
        reporter->uninstall();
        delete reporter;
    });
    return reporter;
}

void announceEarlierReport(Application &application, const QString &reportRoot)
{
    const CrashReportArchive archive(reportRoot);
    // Pruning comes before the settings check, so old reports go even when there are no settings.
    archive.prune();
    QSettings *settings = application.settings();
    if (!settings)
        return;
    const QString lastKey = QStringLiteral("lastAnnouncedCrashReport");
    const QString report = archive.newerThan(settings->value(lastKey).toString());
    if (report.isEmpty())
        return;
    // Stored before the box is shown, so the same report is not announced again even if the
    // program ends first.
    CSettingsStorage::storeValue(settings, lastKey, report);
    const QString text = CrashReportArchive::noticeText(archive.pathOf(report));
    // Once the main window shows: the start-up does not wait for the answer.
    QTimer::singleShot(0, &application, [text] {
        CSystemTools::instance().messageBox(text, QStringLiteral("Отчёт о сбое"), CSystemTools::DefaultIcon);
    });
}

} // namespace CrashReporting
