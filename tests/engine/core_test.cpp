// The engine root: one instance, its start-up probe and the capability word's meaning here.

#include "engine/core.h"
#include "engine/zepcore.h"

#include <QFile>
#include <QMetaType>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

TEST(Core, IsOneInstanceFromEveryThread)
{
    core *fromWorker = nullptr;
    std::thread([&fromWorker] { fromWorker = &core::instance(); }).join();
    EXPECT_EQ(fromWorker, &core::instance());
    EXPECT_EQ(core::instance().threadPool(), core::instance().threadPool());
}

TEST(Core, InitSucceedsOnceAndAgain)
{
    EXPECT_TRUE(core::instance().init());
    EXPECT_TRUE(core::instance().init());
    EXPECT_TRUE(core::instance().isInitialised());
}

TEST(Core, ProbeOnTheHeadlessMachine)
{
    core &root = core::instance();
    root.detectCapabilities();
    const std::uint32_t word = root.capabilities();
    EXPECT_TRUE(word & core::Probed);
    // The context is created and llvmpipe draws correctly, so the shell starts on this machine.
    EXPECT_TRUE(word & core::GlContext);
    EXPECT_TRUE(word & core::OpenGl);
    EXPECT_TRUE(word & core::CpuDecode);
    EXPECT_TRUE(word & core::SoftwareDecoding);
    // The tests run a GUI application on the offscreen platform with fonts installed.
    EXPECT_TRUE(word & core::TextRendering);
    EXPECT_FALSE(root.rendererName().isEmpty());
    // No render node here: VA-API cannot work.
    if (!QFile::exists("/dev/dri")) {
        EXPECT_FALSE(word & core::HardwareDecoding);
    }
}

// A write past the file-size limit must fail with EFBIG for the writer to report, not end the editor:
// the process ignores SIGXFSZ once the engine root exists (the application does so at start-up too).
TEST(Core, FileSizeSignalIsIgnoredOnceTheEngineRootExists)
{
    core::instance();
    struct sigaction action = {};
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_IGN);
    // Raised anyway, it is dropped and the program goes on.
    EXPECT_EQ(raise(SIGXFSZ), 0);
}

TEST(Core, TimingTableKeepsTheLastValuePerKey)
{
    core &root = core::instance();
    root.setTiming(9, 12);
    root.setTiming(9, 7);
    EXPECT_EQ(root.timing(9), 7);
    EXPECT_EQ(root.timing(123456), 0);
    EXPECT_EQ(root.timings().value(9), 7);
}

TEST(ZEPCore, EnumsTravelInQueuedSignalsUnderBothNames)
{
    core::instance();
    for (const char *name :
         {"LongtermOperationType", "ZEPCore::LongtermOperationType", "CacheState", "ZEPCore::CacheState"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
    EXPECT_EQ(int(ZEPCore::ModeSilent), 5);
    EXPECT_EQ(int(ZEPCore::BelowNormal), 1);
    EXPECT_EQ(int(ZEPCore::ReverseEnd), 2);
}
