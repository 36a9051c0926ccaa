/*
 * Finds crash reports by folder name alone. reports() reads the root and keeps the matching names
 * in text order; prune() and newerThan() work on that list, oldest first. Nothing is cached, so
 * each call sees the disk as it is.
 */
#include "app/crash/crashreportarchive.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// "2026-12-16_08-15-00_1234": the handler's name of a report; its time sorts as text.
bool isReportName(const QString &name)
{
    // The process id has no fixed width, so within one second 1000 sorts before 999.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}_\\d+$"));
    return pattern.match(name).hasMatch();
}

} // namespace

CrashReportArchive::CrashReportArchive(const QString &root)
    : m_root(root)
{
}

QStringList CrashReportArchive::reports() const
{
    // QDir takes an empty path as the working directory, where prune() would then delete matching
    // folders.
    if (m_root.isEmpty())
        return {};
    QStringList names;
    // Links are never followed: a report is a folder the handler made here.
    const QStringList entries =
        QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QString &name : entries) {
        if (isReportName(name))
            names << name;
    }
    return names;
}

void CrashReportArchive::prune(int keep) const
{
    const QStringList names = reports();
    // With 7 reports and keep 5, i takes 0 and 1, the two oldest; with 5 or fewer nothing goes.
    for (int i = 0; i + keep < names.size(); ++i)
        QDir(pathOf(names.at(i))).removeRecursively();
}

QString CrashReportArchive::newerThan(const QString &lastAnnounced) const
{
    const QStringList names = reports();
    if (names.isEmpty() || names.last() <= lastAnnounced)
        return QString();
    return names.last();
}

QString CrashReportArchive::pathOf(const QString &report) const
{
    return QDir(m_root).filePath(report);
}

QString CrashReportArchive::noticeText(const QString &reportPath)
{
    return QStringLiteral("В прошлый раз редактор завершился сбоем. Отчёт о сбое (копия проекта, снимок окон "
                          "редактора и ход программы) сохранён на этом компьютере в папке «%1». Никуда он не "
                          "отправлялся.")
        .arg(QDir::toNativeSeparators(reportPath));
}
