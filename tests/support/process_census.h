// Counts of what the process holds, so a test can show that something left nothing behind.
#pragma once

#include <dirent.h>

namespace testing_support {

// Entries of a /proc folder, less "." and ".." (and, for fd/, the one that listing opens).
inline int CountProcEntries(const char* dir, int ownEntries) {
    DIR* d = opendir(dir);
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - ownEntries;
}

inline int ThreadCount() { return CountProcEntries("/proc/self/task", 0); }
inline int OpenFileCount() { return CountProcEntries("/proc/self/fd", 1); }

}  // namespace testing_support
