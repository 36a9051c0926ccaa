#pragma once

#include <QString>
#include <QStringList>

// The reports the crash handler leaves in its report folder ("crashreports" in the data folder), one
// folder each, named by the UTC time of the crash and the process id. They carry a copy of the
// project and a screenshot, so only the newest few are kept; and the user learns once, at the next
// start, that a report was written and where. Only folders named as the handler names them are ever
// deleted. GUI thread.
class CrashReportArchive
{
public:
    static constexpr int KeptReports = 5;

    explicit CrashReportArchive(const QString &root);

    // The report folders' names, oldest first.
    QStringList reports() const;
    // Deletes all but the newest `keep` reports.
    void prune(int keep = KeptReports) const;
    // The newest report when it is newer than the one named lastAnnounced (empty: none yet); else empty.
    QString newerThan(const QString &lastAnnounced) const;
    // The full path of a report folder.
    QString pathOf(const QString &report) const;
    // What the user is told at the next start.
    static QString noticeText(const QString &reportPath);

private:
    QString m_root;
};
