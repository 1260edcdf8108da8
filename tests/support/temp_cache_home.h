// A folder of the test's own, with XDG_CACHE_HOME pointing at it for the object's life, so
// that downloads cached by a test neither see nor touch the user's cache.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testing_support {

class TempCacheHome {
public:
    TempCacheHome() {
        char pattern[] = "/tmp/quorl-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dir_ = pattern;
        setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    }
    ~TempCacheHome() {
        unsetenv("XDG_CACHE_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempCacheHome(const TempCacheHome&) = delete;
    TempCacheHome& operator=(const TempCacheHome&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

}  // namespace testing_support
