/*
 * Feeds the text to md5sum through standard input and keeps what it prints before the first space.
 */
#include "tests/support/md5sum.h"

#include <QProcess>

namespace kvtest {

QString md5sumOf(const QString &text)
{
    QProcess md5;
    md5.start(QStringLiteral("md5sum"), {QStringLiteral("-")});
    if (!md5.waitForStarted(10000))
        return QString();
    md5.write(text.toUtf8());
    // Only the end of input makes md5sum print its digest; without this the wait below would time
    // out.
    md5.closeWriteChannel();
    if (!md5.waitForFinished(10000))
        return QString();
    return QString::fromLatin1(md5.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

} // namespace kvtest
