#pragma once

#include <QMap>
#include <QString>

// The editor's set-up of its crash handler (platform/desktop's CrashHandler): the application's
// name and version, the properties and the attached files every report carries, and whether it
// carries a screenshot. Reports stay in the data folder's "crashreports"; nothing is sent.
//
// A crash leaves no room for work: every change is handed to the handler at once, already in the
// form the report takes, "m_id" as its salted digest (never the identifier itself). GUI thread only.
class CrashReporter
{
public:
    struct Setup
    {
        QString reportRoot;    // the folder of the reports
        QString helperProgram; // copies the attachments and takes the screenshot
        QString salt;          // of the "m_id" digest
    };

    // The editor's: "crashreports" in the data folder, the helper beside the program, the product's salt.
    static Setup editorSetup();

    explicit CrashReporter(const Setup &setup);
    ~CrashReporter();

    // Installs the handler; false (and the reason in lastError) when it could not, and the program
    // then runs without crash reporting. `silent` is kept for the callers' sake: the handler never
    // asks the user anything.
    bool install(const QString &applicationName, const QString &version, bool silent);
    void uninstall();
    bool isInstalled() const;
    QString lastError() const;

    // Replaces the property of that name.
    void setProperty(const QString &name, const QString &value);
    // A non-empty path is attached under the description (replacing an earlier one); an empty one
    // removes the description's attachment.
    void attachFile(const QString &path, const QString &description);
    void setScreenshotJpeg(bool jpeg);

    // The value a property has in the reports.
    QString reportedValue(const QString &name) const;

private:
    void publish();

    Setup m_setup;
    bool m_screenshot = true;
    bool m_screenshotJpeg = false;
    bool m_installed = false;
    QString m_applicationName;
    QString m_version;
    QString m_lastError;
    QMap<QString, QString> m_attachedFiles; // description -> path
    QMap<QString, QString> m_properties;    // name -> value
};
