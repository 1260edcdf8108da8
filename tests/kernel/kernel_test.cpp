/*
 * Exercises the kernel layer's memory blocks, page protection, code-pointer check and module table
 * through their public calls. Memory tests follow a block from allocation to release and then use
 * the stale handle or address again, expecting a refusal. Code has to be written into read-write
 * pages first and made executable afterwards, and IsBadCodePtr reports that change. The module
 * table is shared by the whole process, so a test that registers a module also removes it.
 */
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace kernel;

// Registered as a module export below; its result of 1 shows that the looked-up pointer leads
// here.
int32_t RunModeRunning() { return 1; }
// Only its address is used, as an example of real code.
int PlainFunction(int v) { return v + 1; }
// Its address serves as memory that is neither code nor an allocated block.
int g_data = 7;

TEST(GlobalMemory, BlockLivesUntilFreedAndBadHandlesFailWithoutEffect) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 10);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GlobalSize(block), 10u);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[9], 0) << "blocks start zero-filled";
    RtlFillMemory(p, 10, 0xAB);
    // Locks are counted: this second one is why the first unlock still reports true.
    EXPECT_EQ(GlobalLock(block), p) << "a block never moves";
    EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
    // False here means that the count has reached zero. An unlock of a bad handle returns the same
    // value, so the result alone does not tell the two apart.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), 0u);

    for (HGLOBAL bad : {HGLOBAL(0), block}) {
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalSize(bad), 0u);
        // Success is 0, so for the handle 0 failure and success look alike; only the freed block
        // tells them apart.
        EXPECT_EQ(GlobalFree(bad), bad) << "failure hands the handle back";
    }
    EXPECT_EQ(GlobalAlloc(0x40000000, 4), 0u) << "unknown flags";
}

TEST(GlobalMemory, MoveMemoryHandlesOverlap) {
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    // Source and target share three bytes. Copying upwards byte by byte would repeat the first
    // value and give 1, 1, 1, 1, 1, 6.
    RtlMoveMemory(bytes + 1, bytes, 4);
    const uint8_t want[6] = {1, 1, 2, 3, 4, 6};
    EXPECT_EQ(std::memcmp(bytes, want, 6), 0);
}

TEST(VirtualMemory, WritableAndExecutableAtOnceIsRefused) {
    EXPECT_EQ(VirtualAlloc(nullptr, 88, MEM_COMMIT, PAGE_EXECUTE_READWRITE), nullptr);
    void* block = VirtualAlloc(nullptr, 88, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    uint32_t old = 0;
    // The combination refused at allocation must not be reachable by a later change of protection
    // either.
    EXPECT_FALSE(VirtualProtect(block, 88, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_TRUE(IsBadCodePtr(block)) << "read-write memory is no code";
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
}

TEST(VirtualMemory, CodeWrittenThenMadeExecuteReadRuns) {
    void* block = VirtualAlloc(nullptr, 88, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    // These are x86 instructions, so the call is made only on x86-64; the protection checks around
    // it run everywhere.
    const uint8_t movEax42Ret[] = {0xB8, 42, 0, 0, 0, 0xC3};
    RtlMoveMemory(block, movEax42Ret, sizeof movEax42Ret);
    uint32_t old = 0;
    ASSERT_TRUE(VirtualProtect(block, 88, PAGE_EXECUTE_READ, &old));
    EXPECT_EQ(old, PAGE_READWRITE);
    // Offset 16 lies past the six bytes written but inside the block, so the answer depends on the
    // page protection and not on the contents.
    EXPECT_FALSE(IsBadCodePtr(static_cast<uint8_t*>(block) + 16)) << "a new code block is found";
#if defined(__x86_64__)
    EXPECT_EQ(reinterpret_cast<int (*)()>(block)(), 42);
#endif
    ASSERT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    // The same address was code a moment ago, so an answer remembered from before the release
    // would fail here.
    EXPECT_TRUE(IsBadCodePtr(block)) << "a freed block is no code";
}

TEST(VirtualMemory, FreeTakesOnlyAWholeBlockOnce) {
    auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, 100, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    struct Case {
        const char* what;
        void* address;
        std::size_t bytes;
        uint32_t type;
    };
    const Case refused[] = {
        {"interior address", block + 8, 0, MEM_RELEASE},
        {"non-zero size", block, 100, MEM_RELEASE},
        {"not a release", block, 0, MEM_COMMIT},
        {"not a block", &g_data, 0, MEM_RELEASE},
        {"null", nullptr, 0, MEM_RELEASE},
    };
    for (const Case& c : refused) EXPECT_FALSE(VirtualFree(c.address, c.bytes, c.type)) << c.what;
    // The last of the 100 bytes: writing it would crash if one of the refused calls had unmapped
    // the block.
    block[99] = 1;  // still mapped after the refusals
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(block, 0, MEM_RELEASE)) << "second release";
    EXPECT_FALSE(VirtualProtect(block, 8, PAGE_EXECUTE_READ, nullptr)) << "protecting a freed block";
}

TEST(VirtualMemory, AllocationRequestsOutsideTheContractAreRefused) {
    int here = 0;
    // Each request changes one argument of a call that succeeds in the tests above, so each
    // refusal has a single cause.
    EXPECT_EQ(VirtualAlloc(&here, 88, MEM_COMMIT, PAGE_READWRITE), nullptr) << "preferred address";
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr) << "no bytes";
    EXPECT_EQ(VirtualAlloc(nullptr, 88, MEM_RESERVE, PAGE_READWRITE), nullptr) << "reserve only";
    EXPECT_EQ(VirtualAlloc(nullptr, 88, MEM_COMMIT, PAGE_EXECUTE_READ), nullptr) << "code before it is written";
}

TEST(CodePointer, OnlyExecutableMappingsAreCode) {
    int onStack = 0;
    // Static, so that the array is not on the stack, which has its own case.
    static const char kReadOnly[] = "text";
    struct Case {
        const char* what;
        const void* address;
        bool bad;
    };
    const Case cases[] = {
        {"function", reinterpret_cast<const void*>(&PlainFunction), false},
        {"global data", &g_data, true},
        {"stack", &onStack, true},
        {"read-only data", kReadOnly, true},
        {"null", nullptr, true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBadCodePtr(c.address), c.bad) << c.what;
}

TEST(Modules, Kernel32IsFoundUnderItsUsualSpellings) {
    HMODULE k = GetModuleHandleA("kernel32");
    ASSERT_NE(k, 0u);
    // Case is ignored and one ".dll" ending is optional. The names below show the limits: a
    // partial ending or a doubled one does not match.
    for (const char* name : {"KERNEL32", "Kernel32.dll", "kernel32.DLL"}) EXPECT_EQ(GetModuleHandleA(name), k) << name;
    for (const char* name : {"kernel", "kernel32.dl", "kernel32.dll.dll", ""})
        EXPECT_EQ(GetModuleHandleA(name), 0u) << name;

    // The export is called through the looked-up pointer, as a client would do it. It returns an
    // integer, where non-zero means a bad address.
    auto check = reinterpret_cast<int32_t (*)(const void*)>(GetProcAddress(k, "IsBadCodePtr"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(reinterpret_cast<const void*>(&PlainFunction)), 0);
    EXPECT_NE(check(nullptr), 0);
    EXPECT_NE(check(&g_data), 0);
    EXPECT_EQ(GetProcAddress(k, "isbadcodeptr"), nullptr) << "export names match exactly";
    EXPECT_EQ(GetProcAddress(0, "IsBadCodePtr"), nullptr);
}

TEST(Modules, RegisteredModuleIsFoundUntilUnregistered) {
    EXPECT_EQ(GetModuleHandleA("ide_runtime"), 0u) << "the program never has the design environment";
    RegisterModuleExport("ide_runtime", "RunMode", reinterpret_cast<void*>(&RunModeRunning));
    // Registered in lower case without an ending, and found by the same loose matching as
    // kernel32.
    HMODULE m = GetModuleHandleA("IDE_Runtime.dll");
    ASSERT_NE(m, 0u);
    EXPECT_NE(m, GetModuleHandleA("kernel32"));
    auto runMode = reinterpret_cast<int32_t (*)()>(GetProcAddress(m, "RunMode"));
    ASSERT_NE(runMode, nullptr);
    EXPECT_EQ(runMode(), 1);
    // Exports belong to their module: a name that kernel32 has is not found through another
    // handle.
    EXPECT_EQ(GetProcAddress(m, "IsBadCodePtr"), nullptr);

    // Besides testing removal, this lets the first check hold again if the test is repeated in the
    // same process.
    UnregisterModule("ide_runtime");
    EXPECT_EQ(GetModuleHandleA("ide_runtime"), 0u);
    EXPECT_EQ(GetProcAddress(m, "RunMode"), nullptr) << "a stale handle finds nothing";
}

TEST(Modules, Kernel32CannotBeReplaced) {
    // Neither call returns a result, so the lookups below are what shows that both were ignored.
    RegisterModuleExport("kernel32", "IsBadCodePtr", &g_data);
    UnregisterModule("kernel32");
    HMODULE k = GetModuleHandleA("kernel32");
    ASSERT_NE(k, 0u);
    EXPECT_NE(GetProcAddress(k, "IsBadCodePtr"), static_cast<void*>(&g_data));
}

}  // namespace
