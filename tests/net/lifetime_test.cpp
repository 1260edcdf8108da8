// A reader leaves nothing behind: no thread, socket or file once it is destroyed, also in
// the middle of a read.
#include <gtest/gtest.h>

#include <cstdio>

#include "net/reader_fixture.h"
#include "support/process_census.h"

namespace net_tests {
namespace {

using testing_support::OpenFileCount;
using testing_support::ThreadCount;

TEST_F(NetReader, DestroyingTheReaderMidReadLeavesNoThreadSocketOrFile) {
    server.Route("/stalled.gif", HttpServer::Stall("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nGIF89a"));
    // A read that completes first, so that whatever libcurl sets up once for the process is
    // there before counting; a file's, so that no thread of the server is in the count.
    const std::string file = TempPath("done.gif");
    fclose(fopen(file.c_str(), "w"));
    Read(file, 0, "warm-up");
    ASSERT_TRUE(Completed());
    DestroyReader();
    const int threads = ThreadCount(), files = OpenFileCount();

    Read(server.Url("/stalled.gif"));
    ASSERT_TRUE(PumpUntil([&] { return server.OpenConnections() == 1; }));
    EXPECT_GT(ThreadCount(), threads);  // the worker, and the server's thread for the connection
    const std::size_t heardBefore = heard.size();
    DestroyReader();
    // The reader's side is gone at once; the server's thread ends when it sees the close.
    ASSERT_TRUE(server.WaitForNoConnections(10000));
    EXPECT_EQ(OpenFileCount(), files);
    // Stopping the server joins its threads and ends its accepting one: the count then is the
    // one from before less that thread.
    server.Stop();
    EXPECT_EQ(ThreadCount(), threads - 1);
    user::DoEvents();
    EXPECT_EQ(heard.size(), heardBefore);  // nothing of the read after its reader went
}

}  // namespace
}  // namespace net_tests
