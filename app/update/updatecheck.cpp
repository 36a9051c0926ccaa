/*
 * Makes the update query and turns its answer into a notice. After the start delay checkOnce()
 * asks the checker, announce() drops a version already shown, and the two replaceable functions of
 * the notice decide when and how another one appears. The settings hold both the switch and the
 * version last shown.
 */
#include "app/update/updatecheck.h"

#include "app/application.h"
#include "app/ui/ui.h"
#include "app/update/productupdatechecker.h"
#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"

#include <QTimer>

UpdateCheck::UpdateCheck(ProductUpdateChecker *checker, CSettingsStorage *settings, QObject *parent, int startDelayMs)
    : QObject(parent)
    , m_checker(checker)
    , m_settings(settings)
    , m_notice(editorNotice())
{
    connect(checker, &ProductUpdateChecker::newVersionAvalible, this,
            [this](const QString &version) { announce(version); });
    if (settings)
        connect(settings, &CSettingsStorage::updateCheckerEnabledChanged, this, &UpdateCheck::onCheckerEnabledChanged);
    QTimer::singleShot(startDelayMs, this, &UpdateCheck::checkOnce);
}

UpdateCheck::~UpdateCheck() = default;

UpdateCheck::Notice UpdateCheck::editorNotice()
{
    Notice notice;
    notice.schedule = [](std::function<void()> function) {
        CSystemTools::instance().startNotAnnoyingMessageTimer(QStringLiteral("Update message"), 10000,
                                                              std::move(function));
    };
    notice.show = [](const QString &version) {
        Ui *ui = Ui::instance();
        Application *application = Application::instance();
        if (ui && application)
            ui->showUpdateMessage(version, application->downloadUrl(), application->updateDownloadUrl());
    };
    return notice;
}

void UpdateCheck::setNotice(Notice notice)
{
    m_notice = std::move(notice);
}

ProductUpdateChecker *UpdateCheck::checker() const
{
    return m_checker;
}

void UpdateCheck::checkOnce()
{
    if (!m_checker || !m_settings || !m_settings->updateCheckerEnabled() || m_queryMade)
        return;
    // Set whatever the query's outcome, so a failed one is not repeated until the check is
    // switched on again.
    m_queryMade = true;
    m_checker->check(queryTimeoutMs);
}

void UpdateCheck::onCheckerEnabledChanged(bool enabled)
{
    if (!enabled)
        return;
    // Both resets must precede checkOnce(): the flag would stop the query, and a remembered 1.2
    // would keep 1.2 from being announced again.
    m_queryMade = false;
    if (m_settings)
        m_settings->setUpdateCheckerShowedVersion(QString());
    checkOnce();
}

void UpdateCheck::announce(const QString &version)
{
    if (!m_settings || m_settings->updateCheckerShowedVersion() == version)
        return;
    // The scheduled function captures copies and a guarded pointer instead of this, so it may
    // outlive this object. The version is stored only when it runs, so a notice that never came up
    // is not counted as shown.
    QPointer<CSettingsStorage> settings = m_settings;
    const auto show = m_notice.show;
    m_notice.schedule([settings, show, version] {
        if (settings)
            settings->setUpdateCheckerShowedVersion(version);
        if (show)
            show(version);
    });
}
