#include "engine/core.h"
#include "engine/export/exporttarget.h"

#include <QCoreApplication>
#include <QTextStream>

// The application shell is not built yet: the executable reports who it is and exits. What it
// already does at start-up it does in the shell's order: before anything is written, a file-size limit
// is made to fail writes instead of ending the process, and once the names that place the data folder
// are set, the temporaries of exports that an earlier run could not finish (killed, crashed) go.
int main(int argc, char *argv[])
{
    core::ignoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    QCoreApplication::setOrganizationName(QStringLiteral("KelvaronSoft"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_APP_VERSION));
    exporttarget::removeLeftovers();
    QTextStream(stdout) << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
    return 0;
}
