#include "engine/core.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>

// Benchmarks run inside a real QApplication (fonts, pictures and painters need one), on the
// offscreen platform unless told otherwise, with the editor's application name and C numbers.
int main(int argc, char *argv[])
{
    // As the editor starts: what the benchmarks measure is what the editor runs with.
    core::limitMallocArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    QCoreApplication::setOrganizationName(QStringLiteral("KelvaronSoft"));
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
