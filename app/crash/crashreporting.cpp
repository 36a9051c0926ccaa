#include "app/crash/crashreporting.h"

#include "app/application.h"
#include "app/startup/productsettings.h"

namespace CrashReporting {

QDateTime periodEnd()
{
    return QDateTime(QDate(2026, 10, 15), QTime(0, 0), Qt::LocalTime);
}

CrashReporter *setUp(Application &application, const QString &machineId, const QDateTime &now,
                     const CrashReporter::Setup &setup)
{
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
    QObject::connect(&application, &QObject::destroyed, [reporter] {
        reporter->uninstall();
        delete reporter;
    });
    return reporter;
}

} // namespace CrashReporting
