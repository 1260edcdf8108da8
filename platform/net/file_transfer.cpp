// Files, read a chunk per pass of the worker so that a large file neither holds up other
// transfers nor a cancel.
//
// Only regular files: a FIFO or a device could block the worker for ever (opening a FIFO
// without a writer, reading a terminal) or never end (/dev/zero), and no GIF lives there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "net_internal.h"
#include "platform/runtime/regular_file.h"

namespace net::detail {

namespace {

constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

}  // namespace

bool OpenFile(Transfer& t) {
    struct stat st {};
    const int fd = rt::OpenRegularFile(t.spec.location.path.c_str(), st);
    if (fd < 0) return false;
    t.fd = fd;
    if (st.st_size > 0 && st.st_size <= t.spec.limits.maxBytes) t.body.reserve(std::size_t(st.st_size));
    return true;
}

FileStep ReadFileChunk(Transfer& t) {
    uint8_t chunk[64 * 1024];
    for (std::size_t done = 0; done < kChunkBytes;) {
        const ssize_t n = read(t.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileStep::Failed;
        if (n == 0) return FileStep::Done;
        if (!t.Append(chunk, std::size_t(n))) return FileStep::Failed;
        done += std::size_t(n);
    }
    return FileStep::More;
}

void CloseFile(Transfer& t) {
    if (t.fd < 0) return;
    close(t.fd);
    t.fd = -1;
}

}  // namespace net::detail
