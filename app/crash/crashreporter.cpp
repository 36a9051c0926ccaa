/*
 * Collects what a crash report should carry and passes it to the process-wide CrashHandler. The
 * setters change the maps or flags kept here and then call publish(), which rebuilds the whole
 * contents and replaces what the handler had. install() and uninstall() switch the handler itself,
 * and m_installed remembers which of them last took effect.
 */
#include "app/crash/crashreporter.h"

#include "app/startup/productsettings.h"
#include "app/update/productupdatechecker.h"
#include "platform/desktop/crashhandler.h"
#include "uilib/capplicaiton.h"

#include <QCoreApplication>

CrashReporter::Setup CrashReporter::editorSetup()
{
    Setup setup;
    setup.reportRoot = CApplicaiton::dataFolderPath(QStringLiteral("crashreports"));
    setup.helperProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/kelvaron-crash-helper");
    setup.salt = ProductSettings::digestSalt();
    return setup;
}

CrashReporter::CrashReporter(const Setup &setup)
    : m_setup(setup)
{
}

CrashReporter::~CrashReporter()
{
    uninstall();
}

bool CrashReporter::install(const QString &applicationName, const QString &version, bool silent)
{
    Q_UNUSED(silent);
    m_applicationName = applicationName;
    m_version = version;
    CrashHandler::Setup setup;
    setup.reportRoot = m_setup.reportRoot;
    setup.helperProgram = m_setup.helperProgram;
    setup.applicationName = applicationName;
    setup.version = version;
    // The contents go over before the handler is installed, so a crash straight afterwards already
    // finds them.
    publish();
    m_lastError.clear();
    m_installed = CrashHandler::install(setup, &m_lastError);
    return m_installed;
}

void CrashReporter::uninstall()
{
    // The destructor comes here too, so a second call, or one after a failed install, must leave
    // the handler alone.
    if (!m_installed)
        return;
    CrashHandler::uninstall();
    m_installed = false;
}

bool CrashReporter::isInstalled() const
{
    return m_installed;
}

QString CrashReporter::lastError() const
{
    return m_lastError;
}

void CrashReporter::setProperty(const QString &name, const QString &value)
{
    m_properties.insert(name, value);
    publish();
}

void CrashReporter::attachFile(const QString &path, const QString &description)
{
    // The description is the key, so a new project path replaces the old one instead of adding a
    // second file.
    if (path.isEmpty())
        m_attachedFiles.remove(description);
    else
        m_attachedFiles.insert(description, path);
    publish();
}

void CrashReporter::setScreenshotJpeg(bool jpeg)
{
    m_screenshotJpeg = jpeg;
    publish();
}

QString CrashReporter::reportedValue(const QString &name) const
{
    const QString value = m_properties.value(name);
    // Only the returned value is digested; m_properties keeps the raw identifier, so it must not
    // be passed on from there directly.
    if (name == QLatin1String("m_id"))
        return ProductUpdateChecker::machineDigest(value, m_setup.salt);
    return value;
}

void CrashReporter::publish()
{
    CrashHandler::Contents contents;
    // QMap iterates in key order, so the properties reach the handler sorted by name, whatever
    // order they were set in.
    for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it)
        contents.properties.append({it.key(), reportedValue(it.key())});
    for (auto it = m_attachedFiles.cbegin(); it != m_attachedFiles.cend(); ++it)
        contents.files.append({it.key(), it.value()});
    contents.screenshot = !m_screenshot      ? CrashHandler::Screenshot::None
                          : m_screenshotJpeg ? CrashHandler::Screenshot::Jpeg
                                             : CrashHandler::Screenshot::Png;
    contents.jpegQuality = 75;
    CrashHandler::setContents(contents);
}
