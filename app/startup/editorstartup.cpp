#include "app/startup/editorstartup.h"

#include "app/application.h"
#include "app/crash/crashreporting.h"
#include "app/startup/machineidentifier.h"
#include "app/startup/memoryreserve.h"
#include "app/startup/productsettings.h"
#include "app/startup/quitsignals.h"
#include "app/update/productupdatechecker.h"
#include "app/update/updatecheck.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "engine/export/exporttarget.h"
#include "widgets/splashscreen.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QThreadPool>

#include <memory>

namespace {

void nameApplication(Application &application)
{
    QCoreApplication::setApplicationName(ProductSettings::applicationName());
    application.setProductName(ProductSettings::applicationName());
    QCoreApplication::setOrganizationName(ProductSettings::organisationName());
    QCoreApplication::setOrganizationDomain(ProductSettings::makerDomain());
    application.setVersion(ProductSettings::version());
}

void openSettings(Application &application)
{
    auto *settings = new SettingsProvider(CApplicaiton::dataFilePath(ProductSettings::settingsFileName()),
                                          QSettings::IniFormat, &application);
    application.setSettings(settings);
}

// The first query goes out a while after the start, when checks are enabled.
void wireUpdateCheck(Application &application, const QString &machineId)
{
    auto *checker =
        new ProductUpdateChecker(machineId, ProductSettings::updateProductId(), QString(), QString(), &application);
    new UpdateCheck(checker, qobject_cast<CSettingsStorage *>(application.settings()), &application);
}

} // namespace

int EditorStartup::run(int &argc, char **argv, const Hooks &hooks)
{
    // Before anything is written: a file-size limit must fail the write, not end the editor.
    core::ignoreFileSizeSignal();
    core::limitMallocArenas();
    MemoryReserve::reserve();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    Application application(argc, argv);
    nameApplication(application);
    const QString machineId = machineIdentifier();
    CrashReporting::setUp(application, machineId, QDateTime::currentDateTime());
    MemoryReserve::installHandler();
    application.setDownloadUrl(ProductSettings::downloadUrl());
    application.setUpdateDownloadUrl(ProductSettings::downloadUrl());
    if (hooks.applicationMade)
        hooks.applicationMade(application);

    // A second start only brings the running editor up; it opens no settings and no window.
    if (application.isRunning())
        return application.sendMessage(QString(), 5000) ? 0 : 1;

    // A session that ends (logout, shutdown, `kill`) quits the editor as a closed window does: the
    // project is saved on the way out. A signal during the start-up's own loops (the project load) is
    // kept for the event loop, which a quit before it starts would miss.
    bool quitAsked = false;
    QuitSignals quitSignals([&quitAsked, &application](int) {
        quitAsked = true;
        application.quitForSessionEnd();
    });
    // Exports that an earlier run could not finish (killed, crashed) left their temporaries.
    exporttarget::removeLeftovers();
    openSettings(application);
    // The editor's tools install the theme: before the splash, the first window.
    application.useShellTools();
    application.systemTools();
    showSplashScreen(2000, true);
    application.preloadSslConfiguration();
    if (!application.init())
        return 1;

    // Deleted, and so waited for, before the application object goes.
    std::unique_ptr<QThreadPool> cleanUpPool = std::make_unique<QThreadPool>();
    wireUpdateCheck(application, machineId);
    application.openLastDocument();
    CrashReporting::announceEarlierReport(application);
    application.startCleanUpCheck(cleanUpPool.get(), QDateTime::currentDateTime());
    if (hooks.beforeEventLoop)
        hooks.beforeEventLoop(application);
    if (quitAsked)
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    const int result = QApplication::exec();
    cleanUpPool.reset();
    return result;
}
