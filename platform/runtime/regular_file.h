// Opening a file that must be a regular file, for reading.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

// A read-only descriptor of path when it names a regular file, with its status in st; -1
// otherwise. Non-blocking, so that opening a FIFO returns at once instead of waiting for a
// writer; for a regular file the flag changes nothing.
inline int OpenRegularFile(const char* path, struct stat& st, int extraFlags = 0) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace rt
