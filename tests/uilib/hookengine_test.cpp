#include "uilib/hooks/hookengine.h"
#include "uilib/hooks/x64instruction.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>

// Hand-written functions with the prologues the engine must move: each is called plainly, through
// its hook and through its trampoline. They take one integer argument and return in rax.
extern "C" {
__attribute__((visibility("hidden"))) int kvhook_data = 1234;
#define KVHOOK_SNIPPET(name) __attribute__((visibility("hidden"))) long name(long)
KVHOOK_SNIPPET(kvhook_rip_relative);
KVHOOK_SNIPPET(kvhook_short_jcc);
KVHOOK_SNIPPET(kvhook_call_rel32);
KVHOOK_SNIPPET(kvhook_jmp_rel32);
KVHOOK_SNIPPET(kvhook_tiny_padded);
KVHOOK_SNIPPET(kvhook_tiny_above);
KVHOOK_SNIPPET(kvhook_after_tiny);
KVHOOK_SNIPPET(kvhook_tiny_cramped);
KVHOOK_SNIPPET(kvhook_endbr);
KVHOOK_SNIPPET(kvhook_undecodable);
KVHOOK_SNIPPET(kvhook_loop_out);
KVHOOK_SNIPPET(kvhook_status_target);
KVHOOK_SNIPPET(kvhook_all_first);
KVHOOK_SNIPPET(kvhook_all_second);
KVHOOK_SNIPPET(kvhook_helper40);
__attribute__((visibility("hidden"))) long kvhook_blocking_read(long fd, void *buffer, long size);
}

#define KVHOOK_FUNCTION(name)                                                                                          \
    ".p2align 4, 0xcc\n .globl " #name "\n .hidden " #name "\n .type " #name ", @function\n" #name ":\n"

asm(".text\n"
    // mov eax, [rip + kvhook_data]: a 6-byte RIP-relative first instruction.
    KVHOOK_FUNCTION(kvhook_rip_relative) "  movl kvhook_data(%rip), %eax\n addq %rdi, %rax\n ret\n"
    // A short conditional jump leaving the first five bytes.
    KVHOOK_FUNCTION(
        kvhook_short_jcc) "  testl %edi, %edi\n .byte 0x74, 0x06\n movl $9, %eax\n ret\n"
                          "  movl $7, %eax\n ret\n" KVHOOK_FUNCTION(
                              kvhook_call_rel32) "  .byte 0xE8\n .long kvhook_helper40 - (. + 4)\n addq %rdi, %rax\n "
                                                 "ret\n" KVHOOK_FUNCTION(kvhook_jmp_rel32) "  .byte 0xE9\n .long "
                                                                                           "kvhook_helper40 - (. + "
                                                                                           "4)\n" KVHOOK_FUNCTION(kvhook_helper40) "  movl $40, %eax\n ret\n"
    // Three bytes, then padding: patched in place.
    KVHOOK_FUNCTION(kvhook_tiny_padded) "  xorl %eax, %eax\n ret\n"
                                        // Three bytes, then code, with padding before: patched above.
                                        ".p2align 4, 0xcc\n .fill 11, 1, 0xcc\n"
                                        ".globl kvhook_tiny_above\n .hidden kvhook_tiny_above\n kvhook_tiny_above:\n  "
                                        "xorl %eax, %eax\n ret\n"
                                        ".globl kvhook_after_tiny\n .hidden kvhook_after_tiny\n kvhook_after_tiny:\n  "
                                        "movl $8, %eax\n ret\n"
                                        // Three bytes between code: nowhere to put the jump.
                                        ".p2align 4, 0xcc\n  movl $1, %eax\n ret\n"
                                        ".globl kvhook_tiny_cramped\n .hidden kvhook_tiny_cramped\n "
                                        "kvhook_tiny_cramped:\n  xorl %eax, %eax\n ret\n"
                                        "  movl $9, %eax\n ret\n" KVHOOK_FUNCTION(
                                            kvhook_endbr) "  endbr64\n movl $11, %eax\n addq %rdi, %rax\n ret\n"
    // PUSH ES does not exist in 64-bit mode.
    KVHOOK_FUNCTION(kvhook_undecodable) "  .byte 0x06\n ret\n"
    // LOOP has only an 8-bit form: it cannot be sent further than 127 bytes.
    KVHOOK_FUNCTION(kvhook_loop_out) "  .byte 0xE2, 0x05\n nop\n nop\n nop\n nop\n nop\n ret\n" KVHOOK_FUNCTION(
        kvhook_status_target) "  movl $3, %eax\n ret\n" KVHOOK_FUNCTION(kvhook_all_first) "  movl $21, %eax\n "
                                                                                          "ret\n" KVHOOK_FUNCTION(kvhook_all_second) "  movl $22, %eax\n ret\n"
    // read(fd, buffer, size) + 1, with the system call as the second instruction: a thread blocked in
    // it sits inside the bytes a hook overwrites.
    KVHOOK_FUNCTION(kvhook_blocking_read) "  xorl %eax, %eax\n syscall\n addq $1, %rax\n ret\n"
                                          ".p2align 4, 0xcc\n");

namespace {

using Function = long (*)(long);

long replacement(long x)
{
    return -1000 - x;
}

void ensureEngine()
{
    const int status = hookInitialize();
    ASSERT_TRUE(status == HookOk || status == HookAlreadyInitialized) << status;
}

const uint8_t *bytesOf(const void *function)
{
    return static_cast<const uint8_t *>(function);
}

struct SnippetCase
{
    const char *name;
    Function target;
    long argument;
    long expected;
    bool patchAbove;
    // What the trampoline's first bytes must be, when it matters (the empty string for no check).
    std::string trampolineStart;
    // More to check while the hook is on (may be null).
    void (*whileEnabled)(void *trampoline);
};

// The moved RIP-relative load still reads kvhook_data.
void checkMovedRipRelative(void *trampoline)
{
    const X64Instruction moved = decodeX64Instruction(bytesOf(trampoline));
    ASSERT_TRUE(moved.isRipRelative());
    EXPECT_NE(moved.displacement,
              decodeX64Instruction(bytesOf(reinterpret_cast<void *>(&kvhook_rip_relative))).displacement);
    const auto addressed = reinterpret_cast<uintptr_t>(trampoline) + moved.length + moved.displacement;
    EXPECT_EQ(addressed, reinterpret_cast<uintptr_t>(&kvhook_data));
}

void checkShortJccBothWays(void *trampoline)
{
    EXPECT_EQ(reinterpret_cast<Function>(trampoline)(0), 7);
    EXPECT_EQ(reinterpret_cast<Function>(trampoline)(1), 9);
}

// The code right after the function was not touched by the patch above it.
void checkCodeAfterTiny(void *)
{
    EXPECT_EQ(kvhook_after_tiny(0), 8);
}

class HookSnippets : public ::testing::TestWithParam<SnippetCase>
{
};

std::string hex(const uint8_t *bytes, size_t size)
{
    std::string text;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        text += two;
    }
    return text;
}

} // namespace

TEST_P(HookSnippets, HookAndUnhookKeepTheOriginalReachable)
{
    const SnippetCase &c = GetParam();
    ensureEngine();
    void *target = reinterpret_cast<void *>(c.target);
    uint8_t before[16];
    std::memcpy(before, bytesOf(target) - 5, sizeof before);

    EXPECT_EQ(c.target(c.argument), c.expected);
    void *trampoline = nullptr;
    ASSERT_EQ(hookCreate(target, reinterpret_cast<void *>(&replacement), &trampoline), HookOk);
    ASSERT_NE(trampoline, nullptr);
    const auto viaTrampoline = reinterpret_cast<Function>(trampoline);
    EXPECT_EQ(c.target(c.argument), c.expected) << "a new hook starts disabled";
    if (!c.trampolineStart.empty()) {
        EXPECT_EQ(hex(bytesOf(trampoline), c.trampolineStart.size() / 2), c.trampolineStart);
    }

    ASSERT_EQ(hookEnable(target), HookOk);
    EXPECT_EQ(c.target(c.argument), replacement(c.argument));
    EXPECT_EQ(viaTrampoline(c.argument), c.expected);
    if (c.whileEnabled)
        c.whileEnabled(trampoline);
    if (c.patchAbove) {
        EXPECT_EQ(bytesOf(target)[-5], 0xE9);
        EXPECT_EQ(hex(bytesOf(target), 2), "EBF9");
    } else {
        EXPECT_EQ(bytesOf(target)[0], 0xE9);
        EXPECT_EQ(std::memcmp(bytesOf(target) - 5, before, 5), 0) << "the bytes above stay";
    }

    ASSERT_EQ(hookDisable(target), HookOk);
    EXPECT_EQ(std::memcmp(bytesOf(target) - 5, before, sizeof before), 0);
    EXPECT_EQ(c.target(c.argument), c.expected);
    EXPECT_EQ(viaTrampoline(c.argument), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Prologues, HookSnippets,
    ::testing::Values(SnippetCase{"RipRelative", kvhook_rip_relative, 6, 1240, false, "", checkMovedRipRelative},
                      // test edi,edi copied; JE inverted to JNE over an absolute jump.
                      SnippetCase{"ShortJcc", kvhook_short_jcc, 0, 7, false, "85FF750EFF2500000000",
                                  checkShortJccBothWays},
                      SnippetCase{"CallRel32", kvhook_call_rel32, 2, 42, false, "FF1502000000EB08", nullptr},
                      SnippetCase{"JmpRel32", kvhook_jmp_rel32, 0, 40, false, "FF2500000000", nullptr},
                      SnippetCase{"TinyFollowedByPadding", kvhook_tiny_padded, 0, 0, false, "31C0C3", nullptr},
                      SnippetCase{"TinyFollowedByCode", kvhook_tiny_above, 0, 0, true, "31C0C3", checkCodeAfterTiny},
                      SnippetCase{"Endbr64", kvhook_endbr, 1, 12, false, "F30F1EFAB80B000000", nullptr}),
    [](const ::testing::TestParamInfo<SnippetCase> &info) { return std::string(info.param.name); });

TEST(HookEngine, StatusCodes)
{
    ensureEngine();
    EXPECT_EQ(hookInitialize(), HookAlreadyInitialized);
    void *fn = reinterpret_cast<void *>(&replacement);
    void *target = reinterpret_cast<void *>(&kvhook_status_target);
    void *trampoline = nullptr;
    EXPECT_EQ(hookEnable(target), HookNotCreated);
    EXPECT_EQ(hookDisable(target), HookNotCreated);
    ASSERT_EQ(hookCreate(target, fn, &trampoline), HookOk);
    EXPECT_EQ(hookCreate(target, fn, &trampoline), HookAlreadyCreated);
    EXPECT_EQ(hookDisable(target), HookDisabled);
    EXPECT_EQ(hookEnable(target), HookOk);
    EXPECT_EQ(hookEnable(target), HookEnabled);
    EXPECT_EQ(hookDisable(target), HookOk);

    EXPECT_EQ(hookCreate(&kvhook_data, fn, &trampoline), HookNotExecutable);
    EXPECT_EQ(hookCreate(target, &kvhook_data, &trampoline), HookNotExecutable);
    EXPECT_EQ(hookCreate(reinterpret_cast<void *>(&kvhook_undecodable), fn, &trampoline), HookUnsupportedFunction);
    EXPECT_EQ(hookCreate(reinterpret_cast<void *>(&kvhook_loop_out), fn, &trampoline), HookUnsupportedFunction);
    EXPECT_EQ(hookCreate(reinterpret_cast<void *>(&kvhook_tiny_cramped), fn, &trampoline), HookUnsupportedFunction);
    // A refused function is left as it was.
    EXPECT_EQ(kvhook_tiny_cramped(0), 0);
    EXPECT_EQ(hookEnable(reinterpret_cast<void *>(&kvhook_tiny_cramped)), HookNotCreated);
}

namespace {

// Switches every hook of the process at once, then shuts the engine down and asks it again.
void exitAfterSwitchingAllAndShuttingDown()
{
    ensureEngine();
    void *fn = reinterpret_cast<void *>(&replacement);
    void *first = reinterpret_cast<void *>(&kvhook_all_first);
    void *second = reinterpret_cast<void *>(&kvhook_all_second);
    bool ok = hookCreate(first, fn, nullptr) == HookOk && hookCreate(second, fn, nullptr) == HookOk;
    ok = ok && hookEnable(nullptr) == HookOk && kvhook_all_first(1) == -1001 && kvhook_all_second(2) == -1002;
    ok = ok && hookEnable(nullptr) == HookOk; // nothing left to change
    ok = ok && hookDisable(nullptr) == HookOk && kvhook_all_first(1) == 21 && kvhook_all_second(2) == 22;
    ok = ok && hookEnable(first) == HookOk;
    ok = ok && hookUninitialize() == HookOk && kvhook_all_first(1) == 21;
    const int statuses[] = {hookUninitialize(), hookCreate(first, fn, nullptr), hookEnable(first),
                            hookDisable(nullptr)};
    std::fprintf(stderr, "all at once %s, not initialised %d %d %d %d\n", ok ? "ok" : "failed", statuses[0],
                 statuses[1], statuses[2], statuses[3]);
    ok = ok && hookInitialize() == HookOk;
    std::exit(ok ? 0 : 1);
}

} // namespace

// In a child process: it turns every hook of the process off, the application's too.
TEST(HookEngineDeathTest, AllHooksAtOnceAndAnEngineNotInitialised)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitAfterSwitchingAllAndShuttingDown(), ::testing::ExitedWithCode(0),
                "all at once ok, not initialised 2 2 2 2");
}

namespace {

// The system call a thread is blocked in and where it will resume, from /proc; false while it runs.
bool blockedAt(pid_t tid, long &syscallNumber, uintptr_t &resumeAddress)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string text;
    std::getline(file, text);
    unsigned long args[6];
    unsigned long sp = 0;
    unsigned long pc = 0;
    if (std::sscanf(text.c_str(), "%ld %lx %lx %lx %lx %lx %lx %lx %lx", &syscallNumber, &args[0], &args[1], &args[2],
                    &args[3], &args[4], &args[5], &sp, &pc) != 9)
        return false;
    resumeAddress = pc;
    return true;
}

// Waits until the thread sits in read(2) with its next instruction at resumeAddress.
bool waitUntilBlockedAt(pid_t tid, uintptr_t resumeAddress)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < giveUp) {
        long number = -1;
        uintptr_t pc = 0;
        if (blockedAt(tid, number, pc) && number == SYS_read && pc == resumeAddress)
            return true;
        sched_yield();
    }
    return false;
}

} // namespace

TEST(HookEngine, ThreadInsideThePatchedBytesRunsOnThroughTheTrampolineAndBack)
{
    ensureEngine();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::atomic<pid_t> tid{0};
    std::atomic<long> result{0};
    std::thread reader([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        char byte = 0;
        result = kvhook_blocking_read(pipeFds[0], &byte, 1);
    });
    while (tid.load() == 0)
        sched_yield();
    const auto target = reinterpret_cast<uintptr_t>(&kvhook_blocking_read);
    // The thread waits inside the system call, the second instruction: the hook's jump covers it.
    ASSERT_TRUE(waitUntilBlockedAt(tid, target + 4));

    void *trampoline = nullptr;
    ASSERT_EQ(hookCreate(reinterpret_cast<void *>(target), reinterpret_cast<void *>(&replacement), &trampoline),
              HookOk);
    ASSERT_EQ(hookEnable(reinterpret_cast<void *>(target)), HookOk);
    const auto moved = reinterpret_cast<uintptr_t>(trampoline);
    EXPECT_TRUE(waitUntilBlockedAt(tid, moved + 4)) << "the call restarts from the moved copy";

    ASSERT_EQ(hookDisable(reinterpret_cast<void *>(target)), HookOk);
    EXPECT_TRUE(waitUntilBlockedAt(tid, target + 4)) << "and moves back when the hook goes";

    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    reader.join();
    EXPECT_EQ(result.load(), 2) << "one byte read, plus one";
    close(pipeFds[0]);
    close(pipeFds[1]);
}
