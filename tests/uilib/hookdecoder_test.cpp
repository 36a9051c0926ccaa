#include "uilib/hooks/x64instruction.h"

#include "tests/support/testenvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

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
        KV_SKIP_WITHOUT_DEPENDENCY("binutils is not installed (scripts/setup.sh installs it)");
    const Window windows[] = {
        {"_ZN12QApplication8widgetAtERK6QPoint", "Qt Widgets"},
        {"_ZNK7QWindow8geometryEv", "Qt Gui"},
        // The C library resolves these to its vector variants (AVX2, EVEX) for this processor.
        {"memcpy", "C library"},
        {"strlen", "C library"},
        {"avcodec_version", "FFmpeg codecs"},
    };
    // This program calls FFmpeg's codec library here, so that it is loaded for the look-up below.
    ASSERT_GT(avcodec_version(), 0u);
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

namespace {

struct Encoding
{
    const char *what;
    std::vector<uint8_t> bytes;
    int length;
    bool error;
};

class HookDecoderEncodings : public ::testing::TestWithParam<Encoding>
{
};

} // namespace

// Encodings that compiled code rarely shows the disassembler but that the rules single out.
TEST_P(HookDecoderEncodings, LengthAndValidity)
{
    std::vector<uint8_t> bytes = GetParam().bytes;
    bytes.resize(32, 0x90);
    const X64Instruction in = decodeX64Instruction(bytes.data());
    EXPECT_EQ(in.length, GetParam().length);
    EXPECT_EQ(in.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HookDecoderEncodings,
    ::testing::Values(
        Encoding{"MovImm64", {0x48, 0xB8, 1, 2, 3, 4, 5, 6, 7, 8}, 10, false},
        Encoding{"MovImm32", {0xB8, 1, 2, 3, 4}, 5, false},
        Encoding{"MoffsLoad64", {0xA1, 1, 2, 3, 4, 5, 6, 7, 8}, 9, false},
        Encoding{"MoffsLoad32", {0x67, 0xA1, 1, 2, 3, 4}, 6, false},
        Encoding{"AddAxImm16", {0x66, 0x05, 0x34, 0x12}, 4, false},
        Encoding{"Enter", {0xC8, 0x10, 0x00, 0x01}, 4, false}, Encoding{"TestImmGroup", {0xF6, 0xC0, 0x01}, 3, false},
        Encoding{"NotGroupNoImm", {0xF6, 0xD0}, 2, false}, Encoding{"XBegin", {0xC7, 0xF8, 0, 0, 0, 0}, 6, false},
        Encoding{"RipRelativeWithImm", {0xC7, 0x05, 1, 2, 3, 4, 5, 6, 7, 8}, 10, false},
        Encoding{"SibDisp32", {0x8B, 0x04, 0x25, 1, 2, 3, 4}, 7, false},
        Encoding{"MovFromCr0", {0x0F, 0x20, 0x00}, 3, false},
        Encoding{"EvexDisp8", {0x62, 0xF1, 0x7C, 0x48, 0x10, 0x44, 0x24, 0x01}, 8, false},
        Encoding{"Vzeroupper", {0xC5, 0xF8, 0x77}, 3, false},
        Encoding{"VexImm8", {0xC4, 0xE3, 0x79, 0x0F, 0xC1, 0x08}, 6, false},
        Encoding{"Xop", {0x8F, 0xE8, 0x78, 0x97, 0xD1, 0x20}, 6, false},
        Encoding{"LockedAdd", {0xF0, 0x01, 0x00}, 3, false}, Encoding{"LockedRegister", {0xF0, 0x01, 0xC0}, 3, true},
        Encoding{"LockedNop", {0xF0, 0x90}, 2, true}, Encoding{"PushEs", {0x06}, 1, true},
        Encoding{"RexThenRex", {0x48, 0x48, 0x90}, 2, true}, Encoding{"LeaOfRegister", {0x8D, 0xC0}, 2, true},
        Encoding{"MovToCs", {0x8E, 0xC8}, 2, true},
        Encoding{"Fifteen",
                 {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x90},
                 15,
                 false},
        Encoding{"Sixteen",
                 {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x90},
                 15,
                 true}),
    [](const ::testing::TestParamInfo<Encoding> &info) { return std::string(info.param.what); });
