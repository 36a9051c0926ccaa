#include "uilib/hooks/x64instruction.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

// The length decoder against binutils' disassembler, over code of libraries this program loads:
// Qt (which the hooks patch), the C library (vector string functions) and FFmpeg (hand-written
// SIMD). Each library is sampled in a few windows that start at exported functions, so that both
// tools start on an instruction boundary.

namespace {

// A window of code starts at an exported function; objdump's start-up dominates its cost, so a
// few long windows sample more for the time than many short ones.
struct Window
{
    const char *symbol;
    const char *what;
};

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromLatin1(process.readAllStandardOutput());
}

struct Comparison
{
    int instructions = 0;
    std::vector<std::string> mismatches;
};

// Decodes every instruction objdump lists in [start, stop), from the bytes of the listing itself:
// the loaded copy of a library may carry this program's own hooks.
void compareWindow(const QString &file, quint64 start, quint64 stop, Comparison &result)
{
    const QString listing =
        run(QStringLiteral("objdump"), {QStringLiteral("-d"), QStringLiteral("-z"), QStringLiteral("--insn-width=16"),
                                        QStringLiteral("--start-address=0x%1").arg(start, 0, 16),
                                        QStringLiteral("--stop-address=0x%1").arg(stop, 0, 16), file});
    static const QRegularExpression line(QStringLiteral("^\\s*([0-9a-f]+):\\t((?:[0-9a-f]{2} )+)\\s*\\t?(.*)$"));
    struct Listed
    {
        size_t offset;
        int length;
        bool bad;
        QString text;
    };
    std::vector<uint8_t> bytes;
    std::vector<Listed> listed;
    for (const QString &text : listing.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const QStringList hexBytes = m.captured(2).trimmed().split(QLatin1Char(' '));
        listed.push_back(
            {bytes.size(), int(hexBytes.size()), m.captured(3).contains(QLatin1String("(bad)")),
             m.captured(1) + QLatin1String(": ") + m.captured(2).trimmed() + QLatin1Char(' ') + m.captured(3)});
        for (const QString &hex : hexBytes)
            bytes.push_back(uint8_t(hex.toUInt(nullptr, 16)));
    }
    for (const Listed &instruction : listed) {
        if (instruction.bad)
            continue;
        if (instruction.offset + 15 > bytes.size())
            break; // the decoder may look past the window's end
        const X64Instruction in = decodeX64Instruction(bytes.data() + instruction.offset);
        ++result.instructions;
        if (in.error || in.length != instruction.length) {
            result.mismatches.push_back(QStringLiteral("%1 %2: decoder %3%4")
                                            .arg(file, instruction.text)
                                            .arg(in.length)
                                            .arg(in.error ? QStringLiteral(" error") : QString())
                                            .toStdString());
        }
    }
}

} // namespace

TEST(HookDecoder, LengthsMatchObjdumpOverLoadedLibraries)
{
    if (QStandardPaths::findExecutable(QStringLiteral("objdump")).isEmpty())
        GTEST_SKIP() << "binutils is not installed (scripts/setup.sh installs it)";
    const Window windows[] = {
        {"_ZN12QApplication8widgetAtERK6QPoint", "Qt Widgets"},
        {"_ZNK7QWindow8geometryEv", "Qt Gui"},
        // The C library resolves these to its vector variants (AVX2, EVEX) for this processor.
        {"memcpy", "C library"},
        {"strlen", "C library"},
        {"avcodec_version", "FFmpeg codecs"},
    };
    constexpr quint64 kWindowBytes = 24 * 1024;
    Comparison comparison;
    for (const Window &window : windows) {
        void *symbol = dlsym(RTLD_DEFAULT, window.symbol);
        ASSERT_NE(symbol, nullptr) << window.what;
        Dl_info info = {};
        ASSERT_NE(dladdr(symbol, &info), 0) << window.what;
        const quint64 start = quint64(static_cast<const char *>(symbol) - static_cast<const char *>(info.dli_fbase));
        compareWindow(QString::fromLocal8Bit(info.dli_fname), start, start + kWindowBytes, comparison);
    }
    EXPECT_GT(comparison.instructions, 10000);
    for (const std::string &mismatch : comparison.mismatches)
        ADD_FAILURE() << mismatch;
}
