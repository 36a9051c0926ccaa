#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CSettingsStorage;
class ProductUpdateChecker;

// The start-up's update check: once, a while after the start, when checks are enabled; again each
// time the user switches them on (which also forgets the version announced last). A newer version is
// announced once: the notice waits for a moment the user is not busy, then the version is remembered
// in the settings and the notice shows. GUI thread only.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int startDelayMs = 5000;
    static constexpr int queryTimeoutMs = 5000;

    // How a notice reaches the user. `schedule` runs its function once the user is not busy (the
    // library's quiet-moment timer, "Update message", 10 s); `show` shows the notice of a version
    // (the shell's Ui). Tests hand in their own.
    struct Notice
    {
        std::function<void(std::function<void()>)> schedule;
        std::function<void(const QString &version)> show;
    };

    // The checker becomes a child of `parent`, as this object does. The first check runs
    // `startDelayMs` later.
    UpdateCheck(ProductUpdateChecker *checker, CSettingsStorage *settings, QObject *parent,
                int startDelayMs = UpdateCheck::startDelayMs);
    ~UpdateCheck() override;

    // The editor's notice: the shell's quiet-moment timer and Ui's update message with the
    // application's download addresses.
    static Notice editorNotice();
    void setNotice(Notice notice);

    ProductUpdateChecker *checker() const;

    // Sends the query unless it was sent already, the checker is gone or checks are switched off.
    void checkOnce();

private:
    void onCheckerEnabledChanged(bool enabled);
    void announce(const QString &version);

    QPointer<ProductUpdateChecker> m_checker;
    QPointer<CSettingsStorage> m_settings;
    bool m_queryMade = false;
    Notice m_notice;
};
