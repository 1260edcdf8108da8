// Read-only files over POSIX: open file descriptors in a handle table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

#include "platform/kernel/kernel.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/text.h"

namespace kernel {

namespace {

constexpr uint32_t kCreationAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
constexpr uint32_t kShareModes = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct FileTable {
    std::mutex mutex;
    std::map<HANDLE, int> files;  // handle -> file descriptor
    HANDLE next = 1;
};

FileTable& Table() {
    static FileTable table;
    return table;
}

// The file descriptor of an open handle; the caller holds the table's lock.
std::optional<int> Find(FileTable& t, HANDLE handle) {
    auto it = t.files.find(handle);
    if (it == t.files.end()) return std::nullopt;
    return it->second;
}

// The path to give POSIX, or none for a name that cannot name a file.
std::optional<std::string> PathOf(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    return name;
}

uint32_t Attributes(const std::string& name) {
    const auto path = PathOf(name);
    struct stat st;
    if (!path || ::stat(path->c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

HANDLE Open(const std::string& name, uint32_t access, uint32_t share, const void* security, uint32_t disposition,
            uint32_t flags, HANDLE templateFile) {
    if (access != GENERIC_READ || (share & ~kShareModes) != 0 || security != nullptr || disposition != OPEN_EXISTING ||
        (flags & ~kCreationAttributes) != 0 || templateFile != 0)
        return INVALID_HANDLE_VALUE;
    const auto path = PathOf(name);
    if (!path) return INVALID_HANDLE_VALUE;
    struct stat st;
    const int fd = rt::OpenRegularFile(path->c_str(), st);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    FileTable& t = Table();
    std::lock_guard lock(t.mutex);
    const HANDLE handle = t.next++;
    t.files.emplace(handle, fd);
    return handle;
}

}  // namespace

uint32_t GetFileAttributesA(const std::string& name) { return Attributes(name); }

uint32_t GetFileAttributesW(const std::u16string& name) { return Attributes(rt::TextFromUtf16(name)); }

HANDLE CreateFileA(const std::string& name, uint32_t desiredAccess, uint32_t shareMode, const void* security,
                   uint32_t creationDisposition, uint32_t flagsAndAttributes, HANDLE templateFile) {
    return Open(name, desiredAccess, shareMode, security, creationDisposition, flagsAndAttributes, templateFile);
}

HANDLE CreateFileW(const std::u16string& name, uint32_t desiredAccess, uint32_t shareMode, const void* security,
                   uint32_t creationDisposition, uint32_t flagsAndAttributes, HANDLE templateFile) {
    return Open(rt::TextFromUtf16(name), desiredAccess, shareMode, security, creationDisposition, flagsAndAttributes,
                templateFile);
}

uint32_t GetFileSize(HANDLE file, uint32_t* sizeHigh) {
    FileTable& t = Table();
    std::lock_guard lock(t.mutex);
    const auto fd = Find(t, file);
    struct stat st;
    if (!fd || ::fstat(*fd, &st) != 0) return INVALID_FILE_SIZE;
    const auto size = uint64_t(st.st_size);
    if (sizeHigh) *sizeHigh = uint32_t(size >> 32);
    return uint32_t(size);
}

uint32_t SetFilePointer(HANDLE file, int32_t distance, int32_t* distanceHigh, uint32_t moveMethod) {
    int whence;
    switch (moveMethod) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the distance is a signed 32-bit value; with one, the two halves
    // make one signed 64-bit value.
    const int64_t offset =
        distanceHigh ? int64_t(uint64_t(uint32_t(*distanceHigh)) << 32 | uint32_t(distance)) : int64_t(distance);
    FileTable& t = Table();
    std::lock_guard lock(t.mutex);
    const auto fd = Find(t, file);
    if (!fd) return INVALID_SET_FILE_POINTER;
    const off_t at = ::lseek(*fd, off_t(offset), whence);
    if (at < 0) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = int32_t(uint64_t(at) >> 32);
    return uint32_t(uint64_t(at));
}

bool ReadFile(HANDLE file, void* buffer, uint32_t toRead, uint32_t* bytesRead, void* overlapped) {
    if (!bytesRead || overlapped) return false;
    *bytesRead = 0;
    if (toRead != 0 && !buffer) return false;
    FileTable& t = Table();
    std::lock_guard lock(t.mutex);
    const auto fd = Find(t, file);
    if (!fd) return false;
    auto* to = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    // One read may deliver less than asked (the kernel caps a single read below 2 GiB).
    while (done < toRead) {
        const ssize_t got = ::read(*fd, to + done, std::size_t(toRead - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *bytesRead = done;
            return false;
        }
        if (got == 0) break;  // the end of the file
        done += uint32_t(got);
    }
    *bytesRead = done;
    return true;
}

bool CloseHandle(HANDLE object) {
    FileTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.files.find(object);
    if (it == t.files.end()) return false;
    ::close(it->second);
    t.files.erase(it);
    return true;
}

std::size_t LiveFileHandleCount() {
    FileTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.files.size();
}

}  // namespace kernel
