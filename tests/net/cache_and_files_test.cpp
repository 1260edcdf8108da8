// The download cache behind the "cached copy when the network fails" option, and reads of
// files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "net/reader_fixture.h"
#include "net_internal.h"

namespace net_tests {
namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(NetReader, TheCachedCopyStandsInOnlyWhenAskedFor) {
    const std::vector<uint8_t> body = Pattern(4000);
    server.Route("/a.gif", HttpServer::Body(body));
    const std::string location = server.Url("/a.gif");
    Read(location);
    ASSERT_TRUE(Completed());
    ASSERT_EQ(LastCompletion().status, rt::kAsyncStatusComplete);
    server.Stop();

    const struct {
        const char* name;
        std::string location;
        int32_t options;
        int32_t status;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"with the option", location, rt::kAsyncReadCachedOnFailure, rt::kAsyncStatusFromCache, body},
        {"without it", location, 0, rt::kAsyncStatusFailed, {}},
        {"another location", location + "?other", rt::kAsyncReadCachedOnFailure, rt::kAsyncStatusFailed, {}},
    };
    for (const auto& c : cases) {
        heard.clear();
        Read(c.location, c.options);
        ASSERT_TRUE(Completed()) << c.name;
        EXPECT_EQ(LastCompletion().status, c.status) << c.name;
        EXPECT_EQ(LastCompletion().bytes, c.bytes) << c.name;
        // The stand-in is a success: no failure is reported before it.
        EXPECT_EQ(ProgressStatuses().empty() || ProgressStatuses().back() != rt::kAsyncStatusFailed,
                  c.status == rt::kAsyncStatusFromCache)
            << c.name;
    }
}

TEST_F(NetReader, AReadThatFailsOrIsCancelledLeavesNothingInTheCache) {
    server.Route("/cut.gif", HttpServer::CutShort(Pattern(20000), 10000));
    server.Route("/stalled.gif", HttpServer::Stall("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nGIF89a"));
    Read(server.Url("/cut.gif"));
    ASSERT_TRUE(Completed());
    Read(server.Url("/stalled.gif"));
    ASSERT_TRUE(PumpUntil([&] { return server.OpenConnections() == 1 && !heard.empty(); }));
    Reader().Cancel("remoteGIF");
    ASSERT_TRUE(server.WaitForNoConnections(10000));
    DestroyReader();  // its worker has dropped the read by the time it is joined
    const std::string dir = net::detail::CacheDirectory();
    std::size_t files = 0;
    if (std::filesystem::exists(dir))
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 0u);
}

TEST_F(NetReader, TheCacheLivesUnderXdgCacheHomeOrHome) {
    const char* xdg = getenv("XDG_CACHE_HOME");
    ASSERT_NE(xdg, nullptr);
    EXPECT_EQ(net::detail::CacheDirectory(), std::string(xdg) + "/quorl/downloads");
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    for (const char* unusable : {"", "relative/cache"}) {
        setenv("XDG_CACHE_HOME", unusable, 1);
        EXPECT_EQ(net::detail::CacheDirectory(), "/home/someone/.cache/quorl/downloads") << unusable;
    }
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_CACHE_HOME", xdg, 1);
}

TEST_F(NetReader, TheCacheKeepsToItsBoundDroppingTheOldestFirst) {
    const std::string dir = TempPath("bounded/quorl/downloads");
    const std::vector<uint8_t> kb = Pattern(1000);
    const int64_t bound = 3500;  // three entries of a little over 1000 bytes each
    for (const char* location : {"http://h/1", "http://h/2", "http://h/3"})
        net::detail::StoreCached(dir, location, kb, bound);
    std::vector<uint8_t> out;
    ASSERT_TRUE(net::detail::LoadCached(dir, "http://h/1", 1 << 20, out));  // now the most recent
    net::detail::StoreCached(dir, "http://h/4", kb, bound);
    const struct {
        const char* location;
        bool kept;
    } want[] = {{"http://h/1", true}, {"http://h/2", false}, {"http://h/3", true}, {"http://h/4", true}};
    for (const auto& w : want) EXPECT_EQ(net::detail::LoadCached(dir, w.location, 1 << 20, out), w.kept) << w.location;
    // Larger than the whole cache: not kept, nothing dropped for it.
    net::detail::StoreCached(dir, "http://h/big", Pattern(4000), bound);
    EXPECT_FALSE(net::detail::LoadCached(dir, "http://h/big", 1 << 20, out));
    EXPECT_TRUE(net::detail::LoadCached(dir, "http://h/4", 1 << 20, out));
    // Private to the user.
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(NetReader, ACacheEntryServesOnlyItsOwnLocationAndOnlyWhole) {
    const std::string dir = TempPath("c");
    net::detail::StoreCached(dir, "http://h/a", Pattern(100), 1 << 20);
    const std::string entry = net::detail::CacheEntryPath(dir, "http://h/a");
    std::vector<uint8_t> out;
    // An entry whose stored location differs (as after a hash collision) is no hit.
    ASSERT_EQ(rename(entry.c_str(), net::detail::CacheEntryPath(dir, "http://h/b").c_str()), 0);
    EXPECT_FALSE(net::detail::LoadCached(dir, "http://h/b", 1 << 20, out));
    // A cut entry, or one above the ceiling, is no hit either.
    net::detail::StoreCached(dir, "http://h/a", Pattern(100), 1 << 20);
    EXPECT_FALSE(net::detail::LoadCached(dir, "http://h/a", 99, out));
    ASSERT_EQ(truncate(entry.c_str(), 50), 0);
    EXPECT_FALSE(net::detail::LoadCached(dir, "http://h/a", 1 << 20, out));
}

TEST_F(NetReader, FilesAreReadByUrlAndByPlainPath) {
    const std::vector<uint8_t> body = Pattern(3 << 20);  // more than one chunk
    const std::string path = TempPath("a b.gif");
    WriteFile(path, body);
    for (const std::string& location :
         {path, "file://" + TempPath("a%20b.gif"), "FILE://localhost" + TempPath("a%20b.gif")}) {
        heard.clear();
        Read(location);
        ASSERT_TRUE(Completed()) << location;
        EXPECT_EQ(LastCompletion().status, rt::kAsyncStatusComplete) << location;
        EXPECT_EQ(LastCompletion().bytes, body) << location;
    }
}

TEST_F(NetReader, FilesThatCannotOrMustNotBeReadFail) {
    WriteFile(TempPath("big.gif"), Pattern(5000));
    ASSERT_EQ(mkfifo(TempPath("fifo").c_str(), 0600), 0);
    Lower(60000, 4999);
    // A FIFO without a writer would block a plain open for ever; a folder and a device are
    // no files; the ceiling holds for files too.
    for (const std::string& location :
         {TempPath("missing.gif"), TempPath(""), TempPath("fifo"), std::string("/dev/zero"), TempPath("big.gif")}) {
        heard.clear();
        Read(location, rt::kAsyncReadCachedOnFailure);
        ASSERT_TRUE(Completed()) << location;
        EXPECT_EQ(LastCompletion().status, rt::kAsyncStatusFailed) << location;
    }
}

}  // namespace
}  // namespace net_tests
