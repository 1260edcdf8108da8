// The download cache: one file per location, written whole under a temporary name and
// renamed into place, so that a reader (of this process or another) never sees half an
// entry.
//
// An entry's file name is a hash of the location; the location itself is stored in the
// entry and compared when it is read, so two locations whose hashes collide never get each
// other's bytes (the later simply replaces the earlier).
//
//   +0        8 bytes  "QRLDL\x01\r\n"       magic and version
//   +8        u32 LE   L                     length of the location
//   +12       L bytes  the location
//   +12+L     u64 LE   N                     length of the download
//   +20+L     N bytes  the download
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "net_internal.h"
#include "platform/runtime/regular_file.h"

namespace net::detail {

namespace {

constexpr char kMagic[8] = {'Q', 'R', 'L', 'D', 'L', '\x01', '\r', '\n'};
constexpr const char* kEntrySuffix = ".entry";

// FNV-1a, 64-bit: a stable name for a location (collisions are caught by the stored
// location).
uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// mkdir -p, new folders private to the user whatever the umask.
bool MakeDirectories(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) return false;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= std::size_t(r);
    }
    return true;
}

void PutLE(uint8_t* out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = uint8_t(v >> (8 * i));
}
uint64_t GetLE(const uint8_t* in, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(in[i]) << (8 * i);
    return v;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Stamps an entry as used now. The kernel's own stamps are only as fine as its clock tick,
// so entries written in one tick would tie; the real-time clock tells them apart.
void TouchNow(int fd) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {now, now};
    futimens(fd, times);
}

struct CacheFile {
    std::string path;
    int64_t size = 0;
    struct timespec mtime {};
};

// Every regular file in the folder, entries and other processes' unfinished ones alike, so
// that what a crashed writer left behind counts against the bound and goes too.
std::vector<CacheFile> ListFiles(const std::string& dir) {
    std::vector<CacheFile> files;
    DIR* d = opendir(dir.c_str());
    if (!d) return files;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        CacheFile f{dir + "/" + e->d_name};
        struct stat st {};
        if (lstat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        f.size = int64_t(st.st_size);
        f.mtime = st.st_mtim;
        files.push_back(std::move(f));
    }
    closedir(d);
    return files;
}

bool Older(const CacheFile& a, const CacheFile& b) {
    if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec < b.mtime.tv_sec;
    return a.mtime.tv_nsec < b.mtime.tv_nsec;
}

void Evict(const std::string& dir, int64_t cacheMaxBytes, const std::string& keep) {
    std::vector<CacheFile> files = ListFiles(dir);
    int64_t total = 0;
    for (const CacheFile& f : files) total += f.size;
    std::sort(files.begin(), files.end(), Older);
    for (const CacheFile& f : files) {
        if (total <= cacheMaxBytes) break;
        if (f.path == keep) continue;
        if (unlink(f.path.c_str()) == 0) total -= f.size;
    }
}

}  // namespace

std::string CacheDirectory() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quorl/downloads";
    const char* home = std::getenv("HOME");
    std::string base = home && home[0] == '/' ? home : "";
    if (base.empty()) {
        const passwd* pw = getpwuid(getuid());
        if (pw && pw->pw_dir && pw->pw_dir[0] == '/') base = pw->pw_dir;
    }
    return base.empty() ? std::string() : base + "/.cache/quorl/downloads";
}

std::string CacheEntryPath(const std::string& dir, const std::string& location) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Fnv1a(location)));
    return dir + "/" + name + kEntrySuffix;
}

bool LoadCached(const std::string& dir, const std::string& location, int64_t maxBytes, std::vector<uint8_t>& bytes) {
    if (dir.empty()) return false;
    const std::string path = CacheEntryPath(dir, location);
    struct stat st {};
    Fd f(rt::OpenRegularFile(path.c_str(), st, O_NOFOLLOW));
    if (f.fd < 0) return false;
    uint8_t head[12];
    if (!ReadAll(f.fd, head, sizeof head) || std::memcmp(head, kMagic, sizeof kMagic) != 0) return false;
    const uint64_t nameLength = GetLE(head + 8, 4);
    if (nameLength != location.size()) return false;
    std::string stored(nameLength, '\0');
    uint8_t count[8];
    if (!ReadAll(f.fd, stored.data(), stored.size()) || stored != location || !ReadAll(f.fd, count, 8)) return false;
    const uint64_t n = GetLE(count, 8);
    if (n > uint64_t(maxBytes) || int64_t(st.st_size) != CacheEntrySize(location, n)) return false;
    std::vector<uint8_t> body(n);
    if (!ReadAll(f.fd, body.data(), body.size())) return false;
    bytes = std::move(body);
    TouchNow(f.fd);  // used again: the last to be dropped
    return true;
}

int64_t CacheEntrySize(const std::string& location, std::size_t n) { return int64_t(20 + location.size() + n); }

void StoreCached(const std::string& dir, const std::string& location, const std::vector<uint8_t>& bytes,
                 int64_t cacheMaxBytes) {
    if (dir.empty() || CacheEntrySize(location, bytes.size()) > cacheMaxBytes) return;
    if (!MakeDirectories(dir)) return;

    static std::atomic<unsigned> serial{0};
    const std::string path = CacheEntryPath(dir, location);
    const std::string temp = path + "." + std::to_string(getpid()) + "." + std::to_string(serial++) + ".part";
    bool written = false;
    {
        Fd f(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (f.fd < 0) return;
        uint8_t head[12];
        std::memcpy(head, kMagic, sizeof kMagic);
        PutLE(head + 8, location.size(), 4);
        uint8_t count[8];
        PutLE(count, bytes.size(), 8);
        written = WriteAll(f.fd, head, sizeof head) && WriteAll(f.fd, location.data(), location.size()) &&
                  WriteAll(f.fd, count, 8) && WriteAll(f.fd, bytes.data(), bytes.size());
        TouchNow(f.fd);
    }
    if (!written || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return;
    }
    Evict(dir, cacheMaxBytes, path);
}

}  // namespace net::detail
