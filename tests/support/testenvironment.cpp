/*
 * Redirects the process's user folders by pointing HOME and four XDG variables into one temporary
 * folder. homeDir creates that folder on its first call and returns the same one afterwards, so
 * testHome agrees with what isolateUserFolders exported.
 */
#include "tests/support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace kvtest {

namespace {
QTemporaryDir *homeDir()
{
    // Deliberately leaked until exit: QTemporaryDir removes the folder in its destructor, which
    // runs at static destruction after every test is done.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvtest-home-XXXXXX"));
    return &dir;
}
} // namespace

void isolateUserFolders()
{
    const QString home = homeDir()->path();
    const struct
    {
        const char *name;
        const char *sub;
    } folders[] = {{"XDG_DATA_HOME", "/.local/share"},
                   {"XDG_CONFIG_HOME", "/.config"},
                   {"XDG_CACHE_HOME", "/.cache"},
                   {"XDG_RUNTIME_DIR", "/run"}};
    qputenv("HOME", home.toLocal8Bit());
    for (const auto &f : folders) {
        const QString path = home + QLatin1String(f.sub);
        QDir().mkpath(path);
        // QStandardPaths expects a runtime folder that only its owner can enter, mode 0700; the
        // other folders simply get the same mode.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(f.name, path.toLocal8Bit());
    }
}

QString testHome()
{
    return homeDir()->path();
}

void applyApplicationConventions()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    QCoreApplication::setOrganizationName(QStringLiteral("KelvaronSoft"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_APP_VERSION));
}

bool dependenciesRequired()
{
    // Only the exact text "1" counts: an unset variable or "true" gives false.
    return qgetenv("KV_TEST_REQUIRE_DEPENDENCIES") == "1";
}

} // namespace kvtest
