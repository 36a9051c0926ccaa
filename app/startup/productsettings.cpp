/*
 * Gives out the product's fixed texts, some written here and some taken from macros of the build.
 * An undefined macro becomes an empty text, except KV_APP_VERSION, which has no default here, so a
 * build without it does not compile.
 */
#include "app/startup/productsettings.h"

#ifndef KV_MAKER_DOMAIN
#define KV_MAKER_DOMAIN ""
#endif
#ifndef KV_DOWNLOAD_URL
#define KV_DOWNLOAD_URL ""
#endif
#ifndef KV_UPDATE_HOST
#define KV_UPDATE_HOST ""
#endif
#ifndef KV_UPDATE_SALT
#define KV_UPDATE_SALT ""
#endif
#ifndef KV_CRASH_REPORT_HOST
#define KV_CRASH_REPORT_HOST ""
#endif

namespace ProductSettings {

QString applicationName()
{
    return QStringLiteral("Kelvaron Video Editor");
}

QString organisationName()
{
    return QStringLiteral("KelvaronSoft");
}

QString makerDomain()
{
    // The macro must be a string literal, not an expression, because QStringLiteral builds its
    // data at compile time.
    return QStringLiteral(KV_MAKER_DOMAIN);
}

QString downloadUrl()
{
    return QStringLiteral(KV_DOWNLOAD_URL);
}

QString version()
{
    return QStringLiteral(KV_APP_VERSION);
}

QString settingsFileName()
{
    return QStringLiteral("settings.ini");
}

QString updateHost()
{
    return QStringLiteral(KV_UPDATE_HOST);
}

QString digestSalt()
{
    return QStringLiteral(KV_UPDATE_SALT);
}

QString crashReportHost()
{
    return QStringLiteral(KV_CRASH_REPORT_HOST);
}

QString updateProductId()
{
    return QStringLiteral("94");
}

QString crashReportApplicationName()
{
    return QStringLiteral("K Video Editor");
}

} // namespace ProductSettings
