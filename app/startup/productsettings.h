#pragma once

#include <QString>

// The product's fixed values. The maker's web address and the download page are settings of the
// build (KV_MAKER_DOMAIN, KV_DOWNLOAD_URL); empty, the editor names no site and offers no download.
namespace ProductSettings {

QString applicationName();
QString organisationName();
QString makerDomain();
QString downloadUrl();
QString version();
QString settingsFileName();

} // namespace ProductSettings
