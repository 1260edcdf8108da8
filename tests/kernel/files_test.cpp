// The kernel's file functions: the handle table, reads, sizes and positions, the names of
// the narrow and wide functions, and what they refuse to open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/kernel/kernel.h"
#include "support/temp_dir.h"

namespace {

using namespace kernel;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

// What the control's file loader passes: GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING and
// the attribute word 0xA7.
constexpr uint32_t kLoaderFlags = 0xA7;
// The two overloads differ only in the name type: a std::string goes through the narrow function
// and a std::u16string through the wide one, so a test picks the function by the string it passes.
HANDLE OpenForLoad(const std::string& name) {
    return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 0);
}
HANDLE OpenForLoad(const std::u16string& name) {
    return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 0);
}

// CreateFile reports failure as INVALID_HANDLE_VALUE, not 0; neither value can be used as a file.
bool Valid(HANDLE h) { return h != 0 && h != INVALID_HANDLE_VALUE; }

// The whole file read through a handle, as the loader does it.
Bytes ReadAll(HANDLE h) {
    // Needs an open handle to a file below 4 GiB: the high part of the size is fetched but not
    // used, and a failed size call would return INVALID_FILE_SIZE as the length.
    uint32_t high = 0;
    const uint32_t size = GetFileSize(h, &high);
    int32_t posHigh = 0;
    // Rewinds first, so the result does not depend on what was read through the handle before.
    EXPECT_EQ(SetFilePointer(h, 0, &posHigh, FILE_BEGIN), 0u);
    Bytes bytes(size);
    uint32_t got = 0;
    EXPECT_TRUE(ReadFile(h, bytes.data(), size, &got, nullptr));
    // Cut to what really arrived, so a short read shows up as different content and not as
    // trailing zeros.
    bytes.resize(got);
    return bytes;
}

TEST(Files, AFileIsReadWholeThroughItsHandleAndTheHandleClosesOnce) {
    TempDir dir;
    // The 0 and 0xFF bytes would expose a read that stops at a terminator or treats the data as
    // text.
    const Bytes content = {'G', 'I', 'F', '8', '9', 'a', 0, 0xFF};
    const std::string path = dir.Write("a.gif", content);
    const std::size_t before = LiveFileHandleCount();
    const HANDLE h = OpenForLoad(path);
    ASSERT_TRUE(Valid(h));
    EXPECT_EQ(LiveFileHandleCount(), before + 1);
    // Starts non-zero because the call must store a 0 for a small file, not leave the variable
    // alone.
    uint32_t high = 77;
    EXPECT_EQ(GetFileSize(h, &high), content.size());
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(ReadAll(h), content);
    // ReadAll has left the position at the end. End of file is a successful read with a count of
    // 0, so a caller has to look at the count and not only at the result.
    uint32_t got = 99;
    Bytes more(4);
    EXPECT_TRUE(ReadFile(h, more.data(), 4, &got, nullptr)) << "at the end a read succeeds with nothing";
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(LiveFileHandleCount(), before);
    EXPECT_FALSE(CloseHandle(h)) << "a closed handle";
    // POSIX gives out the lowest free descriptor again, so a handle equal to the descriptor would
    // repeat here. A fresh value keeps a stale handle from reaching a newer file.
    const HANDLE again = OpenForLoad(path);
    EXPECT_NE(again, h) << "a handle is never given out twice";
    EXPECT_TRUE(CloseHandle(again));
}

TEST(Files, HandlesThatAreNotOpenFailWithoutEffect) {
    TempDir dir;
    // This handle was valid once, so it tests removal from the table, while 0 and
    // INVALID_HANDLE_VALUE were never in it.
    const HANDLE closed = OpenForLoad(dir.Write("x", {1, 2, 3}));
    ASSERT_TRUE(CloseHandle(closed));
    const std::size_t before = LiveFileHandleCount();
    for (HANDLE bad : {HANDLE(0), INVALID_HANDLE_VALUE, closed}) {
        SCOPED_TRACE(bad);
        // Failing calls treat their outputs differently: GetFileSize leaves the high part as it
        // was, here 5, whereas ReadFile sets the count to 0.
        uint32_t high = 5;
        EXPECT_EQ(GetFileSize(bad, &high), INVALID_FILE_SIZE);
        EXPECT_EQ(high, 5u);
        int32_t posHigh = 0;
        EXPECT_EQ(SetFilePointer(bad, 0, &posHigh, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        uint8_t byte = 0;
        uint32_t got = 9;
        EXPECT_FALSE(ReadFile(bad, &byte, 1, &got, nullptr));
        EXPECT_EQ(got, 0u);
        EXPECT_FALSE(CloseHandle(bad));
    }
    EXPECT_EQ(LiveFileHandleCount(), before);
}

TEST(Files, PositionsAndShortReads) {
    TempDir dir;
    const HANDLE h = OpenForLoad(dir.Write("p", {10, 11, 12, 13, 14}));
    ASSERT_TRUE(Valid(h));
    // Without a high part the distance is a signed 32-bit number. Two back from the end of five
    // bytes is position 3, so the read below gets 13 and 14 and stops at 5; one back from there is
    // 4.
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 3u);
    uint8_t buf[8] = {};
    uint32_t got = 0;
    EXPECT_TRUE(ReadFile(h, buf, 8, &got, nullptr));
    EXPECT_EQ(got, 2u) << "fewer bytes than asked at the end";
    EXPECT_EQ(buf[0], 13);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 4u);
    EXPECT_EQ(SetFilePointer(h, -9, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER) << "before the start";
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER) << "no such method";
    EXPECT_FALSE(ReadFile(h, buf, 1, nullptr, nullptr)) << "the count of bytes read is required";
    EXPECT_FALSE(ReadFile(h, buf, 1, &got, buf)) << "no overlapped reads";
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Files, SizesBeyond32BitsReportTheirHighPart) {
    TempDir dir;
    const std::string path = dir.Write("sparse", {});
    // 2^32 + 5 bytes split into a high part of 1 and a low part of 5.
    std::filesystem::resize_file(path, (uint64_t(1) << 32) + 5);  // sparse: no data written
    const HANDLE h = OpenForLoad(path);
    ASSERT_TRUE(Valid(h));
    uint32_t high = 0;
    EXPECT_EQ(GetFileSize(h, &high), 5u);
    EXPECT_EQ(high, 1u);
    // The high part goes both ways: on entry it makes the target 2^32 + 2, and on return it holds
    // the upper half of the new position.
    int32_t posHigh = 1;
    EXPECT_EQ(SetFilePointer(h, 2, &posHigh, FILE_BEGIN), 2u);
    EXPECT_EQ(posHigh, 1);
    EXPECT_TRUE(CloseHandle(h));
}

// On this platform the ANSI code page is UTF-8: a narrow name's bytes are the name on disk,
// and a wide name reaches the same file.
TEST(Files, NarrowNamesAreUtf8AndWideNamesReachTheSameFiles) {
    TempDir dir;
    const struct {
        const char* what;
        std::string narrow;  // UTF-8
        std::u16string wide;
    } cases[] = {
        {"ASCII", "plain.gif", u"plain.gif"},
        {"Latin-1 letter", "caf\xC3\xA9.gif", u"caf\u00E9.gif"},
        {"above U+00FF", "\xE4\xB8\xAD.gif", u"\u4E2D.gif"},
        {"outside the BMP", "\xF0\x9F\x8E\x9E.gif", u"\U0001F39E.gif"},
    };
    // The characters under test take one, two, three and four bytes in UTF-8, and the last also
    // needs a surrogate pair in UTF-16.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes content = {uint8_t(c.narrow.size())};
        dir.Write(c.narrow, content);
        // The wide name is appended with no separator between, so the directory path has to end in
        // one.
        const std::u16string dirWide = std::filesystem::path(dir.Path("")).u16string();
        EXPECT_EQ(GetFileAttributesA(dir.Path(c.narrow)), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(GetFileAttributesW(dirWide + c.wide), FILE_ATTRIBUTE_NORMAL);
        // Both handles are opened before the loop body runs, so the file is open twice while it is
        // read.
        for (const HANDLE h : {OpenForLoad(dir.Path(c.narrow)), OpenForLoad(dirWide + c.wide)}) {
            ASSERT_TRUE(Valid(h));
            EXPECT_EQ(ReadAll(h), content);
            EXPECT_TRUE(CloseHandle(h));
        }
    }
}

TEST(Files, AttributesTellDirectoriesAndReadOnlyFiles) {
    TempDir dir;
    const std::string readOnly = dir.Write("ro", {1});
    ::chmod(readOnly.c_str(), 0444);
    // The values are compared whole, so a read-only file must not carry the normal attribute as
    // well. In the NUL case the part before the NUL names an existing file; a name cut short there
    // would wrongly be found.
    const struct {
        const char* what;
        std::string name;
        uint32_t want;
    } cases[] = {
        {"file", dir.Write("f", {1}), FILE_ATTRIBUTE_NORMAL},
        {"read-only file", readOnly, FILE_ATTRIBUTE_READONLY},
        {"directory", dir.Path(""), FILE_ATTRIBUTE_DIRECTORY},
        {"missing", dir.Path("missing"), INVALID_FILE_ATTRIBUTES},
        {"empty name", "", INVALID_FILE_ATTRIBUTES},
        {"NUL inside the name", dir.Path("f") + std::string(1, '\0') + "x", INVALID_FILE_ATTRIBUTES},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFileAttributesA(c.name), c.want) << c.what;
}

// A file nobody may read: as root only an entry the kernel itself refuses will do.
std::string UnreadableFile(const TempDir& dir) {
    // Root passes the permission bits, so a file of mode 0 is unreadable only for other users.
    if (::geteuid() != 0) {
        const std::string path = dir.Write("unreadable", {1, 2});
        ::chmod(path.c_str(), 0);
        return path;
    }
    return "/sys/bus/cpu/drivers_probe";  // write-only, also for root
}

TEST(Files, OpensOutsideTheContractAndEntriesThatAreNoRegularFilesAreRefused) {
    TempDir dir;
    const std::string file = dir.Write("f", {1, 2, 3});
    const std::string fifo = dir.Path("fifo");
    // Mode 0600 lets the owner read it, so only its type is left as a reason to refuse. A plain
    // blocking open of a pipe with no writer would wait forever, and the test would hang instead
    // of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Cases that name the regular file break one other condition each, so the refusal can be
    // traced to it. The NUL case again has an existing file in front of the NUL, and the security
    // pointer only has to be non-null.
    const struct {
        const char* what;
        std::string name;
        uint32_t access, share;
        const void* security;
        uint32_t disposition, flags;
        HANDLE templateFile;
    } cases[] = {
        {"missing", dir.Path("missing"), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 0},
        {"empty name", "", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 0},
        {"NUL inside the name", file + std::string(1, '\0'), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
         kLoaderFlags, 0},
        {"directory", dir.Path(""), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 0},
        {"pipe (would block)", fifo, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 0},
        {"device", "/dev/zero", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 0},
        {"unreadable", UnreadableFile(dir), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 0},
        {"write access", file, 0x40000000, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 0},
        {"create always", file, GENERIC_READ, FILE_SHARE_READ, nullptr, 2, kLoaderFlags, 0},
        {"delete on close", file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0x04000000, 0},
        {"unknown share bit", file, GENERIC_READ, 0x10, nullptr, OPEN_EXISTING, kLoaderFlags, 0},
        {"security attributes", file, GENERIC_READ, FILE_SHARE_READ, &dir, OPEN_EXISTING, kLoaderFlags, 0},
        {"template file", file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kLoaderFlags, 1},
    };
    // A refusal must not leave an entry in the handle table, even if the file was opened first to
    // find out what it is.
    const std::size_t before = LiveFileHandleCount();
    for (const auto& c : cases) {
        EXPECT_EQ(CreateFileA(c.name, c.access, c.share, c.security, c.disposition, c.flags, c.templateFile),
                  INVALID_HANDLE_VALUE)
            << c.what;
    }
    EXPECT_EQ(LiveFileHandleCount(), before);
    EXPECT_TRUE(std::filesystem::exists(file)) << "nothing was deleted or truncated";
    // Create-always would have emptied this file and delete-on-close removed it, so the intact 3
    // bytes show that the refusals came before any such effect.
    EXPECT_EQ(std::filesystem::file_size(file), 3u);
}

}  // namespace
