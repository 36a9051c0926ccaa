#include "app/startup/productsettings.h"

#ifndef KV_MAKER_DOMAIN
#define KV_MAKER_DOMAIN ""
#endif
#ifndef KV_DOWNLOAD_URL
#define KV_DOWNLOAD_URL ""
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

} // namespace ProductSettings
