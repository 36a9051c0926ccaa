#include <QCoreApplication>
#include <QTextStream>

// The application shell is not built yet: the executable reports who it is and exits.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    QCoreApplication::setOrganizationName(QStringLiteral("KelvaronSoft"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_APP_VERSION));
    QTextStream(stdout) << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
    return 0;
}
