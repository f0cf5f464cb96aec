// The few services meshreel needs from the operating system. Only platform_posix.cpp
// includes system headers, so a port to another system replaces that one file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- files (platform_posix.cpp) ----
enum PathKind { PATH_MISSING = 0, PATH_FILE = 1, PATH_DIRECTORY = 2 };

PathKind queryPathKind(const char* path);

// True for names of the form "*.off*": any characters, ".off", any characters.
// The extension is matched without regard to case, as desktop file searches do.
bool matchesOffPattern(const char* name);

// Appends the names of the entries of `directory` that match "*.off*", in the order the
// system lists them, whatever their kind. Returns false when the directory cannot be read.
bool listOffEntries(const char* directory, std::vector<std::string>& names);

// Opens `path` for reading (`mode` as for fopen) when it is a regular file, and never waits
// to do so: a plain open of a FIFO without a writer blocks for good. Null when it cannot be
// opened, with errno saying why, or when it is not a regular file, with `notRegular` set.
std::FILE* openRegularFile(const char* path, const char* mode, bool& notRegular);

// The position in an open file, in 64 bits on every build (std::ftell's long has 32 on a
// 32-bit one); -1 on failure.
int64_t tellFile(std::FILE* file);

// The length of an open file, in 64 bits as tellFile; -1 on failure.
int64_t measureOpenFile(std::FILE* file);

// ---- memory (platform_posix.cpp) ----
struct MemoryStatus {
    uint64_t totalPhysicalBytes;
    uint64_t availablePhysicalBytes;
    uint64_t availableVirtualBytes;  // address space this process can still map
};

MemoryStatus queryMemoryStatus();

// ---- time (platform_posix.cpp) ----
int64_t elapsedMilliseconds();  // since the process started
void sleepMilliseconds(int64_t milliseconds);
