#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

// The settings object of the UI library: a QSettings that caches the two flags written at exit and
// carries the "FirstRun" flag. Every key lives in the root group. GUI thread only.
class CSettingsStorage : public QSettings
{
    Q_OBJECT

public:
    // Reads "FirstRun" and hands it to the application object, which keeps it for the whole run.
    CSettingsStorage(const QString &fileName, QSettings::Format format, QObject *parent = nullptr);
    // Writes "FirstRun" = false, so the flag is true only during the first run after installation.
    ~CSettingsStorage() override;

    // Reads the cached flags; a flag that differs from the cache is updated and signalled.
    virtual void load();
    // Writes the cached flags as they are, without comparison or signal.
    virtual void store();

    bool updateCheckerEnabled() const;
    void setUpdateCheckerEnabled(bool enabled);
    QString updateCheckerShowedVersion() const;
    void setUpdateCheckerShowedVersion(const QString &version);
    bool registerAsDefaultApp() const;
    void setRegisterAsDefaultApp(bool enabled);
    QString lastOpenFilePath() const;
    void setLastOpenFilePath(const QString &path);
    bool showFirstStartWizard() const;
    void setShowFirstStartWizard(bool show);
    // Nothing reads the style back; the key is kept for the files of older versions.
    void setLastStyleId(const QString &styleId);
    int lastScreen() const;
    void setLastScreen(int screen);

    // The first desktop folder of the platform, the default of every remembered folder.
    static QString defaultDesktopPath();

signals:
    void updateCheckerEnabledChanged(bool enabled);
    void updateCheckerShowedVersionChanged(const QString &version);
    void registerAsDefaultAppChanged(bool enabled);
    void lastOpenFilePathChanged(const QString &path);
    void showFirstStartWizardChanged(bool show);
    void lastStyleIdChanged(const QString &styleId);
    void lastScreenChanged(int screen);
    void checkIsNotDefaultChanged(bool notDefault);

protected:
    // Reads a key of the root group. A value that cannot become T at all gives the default; one that
    // can in principle but fails to convert gives T's zero value (enums convert through their
    // registered metatypes).
    template<typename T> T readValue(const QString &key, const T &defaultValue) const
    {
        const QVariant stored = readRaw(key, QVariant::fromValue(defaultValue));
        if (!stored.canConvert<T>())
            return defaultValue;
        return stored.value<T>();
    }
    // Writes a key of the root group when its value differs from the stored one; true when it
    // wrote, so that the caller emits the key's change signal.
    bool writeValue(const QString &key, const QVariant &value);

private:
    QVariant readRaw(const QString &key, const QVariant &defaultValue) const;

    bool m_updateCheckerEnabled = true;
    bool m_registerAsDefaultApp = true;
};
