#pragma once

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QSettings>
#include <QString>

// The application object of the UI library: the per-user data folder, the settings object that
// the rest of the program reaches through it, the first-run flag and the resource fonts.
// The per-user data folder is QStandardPaths::GenericDataLocation + "/" + the application name.
class CApplicaiton : public QApplication
{
    Q_OBJECT

public:
    // Sets LC_NUMERIC to "C" once Qt has applied the user's locale, so that numbers written into
    // files and FFmpeg option strings never take a decimal comma.
    CApplicaiton(int &argc, char **argv);
    ~CApplicaiton() override;

    // The per-user data folder joined with subPath (given with a leading "/", e.g. "/favorites", or
    // empty for the folder itself), with native separators. Both folders are created when missing.
    static QString appDataPath(const QString &subPath = QString());
    // Path of a file in the data folder, with native separators; the folder is created when missing.
    static QString dataFilePath(const QString &fileName);
    // Path of a name (may hold "/") inside the data folder, with native separators. The data folder
    // is created when missing; the named folder is not.
    static QString dataFolderPath(const QString &name);

    // The settings object is owned elsewhere (normally parented to this application); it is held
    // through a guarded pointer so that settings() is null once it is gone.
    void setSettings(QSettings *settings);
    QSettings *settings() const;

    // Read by the settings storage when it is constructed.
    void setFirstRun(bool firstRun);
    bool firstRun() const;

    // The version text given to the application at start-up.
    QString version() const;

    // A font of the first family that a font file provides. Each path is registered with the font
    // database once (a failed registration is retried next time); a file without families gives
    // the application font's family. A size of 0 keeps Qt's default size. GUI thread only.
    static QFont applicationFont(const QString &fontPath, double pointSize);

private:
    QPointer<QSettings> m_settings;
    bool m_firstRun = false;
};
