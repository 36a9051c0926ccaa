#pragma once

#include <QString>

// The product's fixed values. The maker's web address and the download page are settings of the
// build (KV_MAKER_DOMAIN, KV_DOWNLOAD_URL); empty, the editor names no site and offers no download.
// So are the update host, the salt of the digests and the crash-report host (KV_UPDATE_HOST,
// KV_UPDATE_SALT, KV_CRASH_REPORT_HOST): empty, nothing leaves the machine.
namespace ProductSettings {

QString applicationName();
QString organisationName();
QString makerDomain();
QString downloadUrl();
QString version();
QString settingsFileName();
// The update service's host (a name, optionally with ":port"); the query goes to its "check.php".
QString updateHost();
// The word mixed into the digests of the update query and of the crash report's machine id.
QString digestSalt();
// The crash-report service's host. Reports stay in the data folder whatever it holds.
QString crashReportHost();
// The product id of the update query.
QString updateProductId();
// The application name the crash reports carry.
QString crashReportApplicationName();

} // namespace ProductSettings
