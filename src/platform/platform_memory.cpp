// Memory: what the system can give, zero pages mapped on demand with the sanitizer's guards,
// the allocator set up for the graphics driver, and the leak check before the exit handlers.
#include "platform/platform.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

// Reads one "Name:   123 kB" figure from a /proc file; 0 when it is absent.
static uint64_t readProcKilobytes(const char* path, const char* key)
{
    FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    char line[256];
    uint64_t kilobytes = 0;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            kilobytes = std::strtoull(line + keyLength + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return kilobytes * 1024;
}

// The end of the highest mapping of this process; 0 when /proc/self/maps cannot be read.
static uint64_t highestMappingEnd()
{
    FILE* file = std::fopen("/proc/self/maps", "r");
    if (!file) return 0;
    unsigned long long start = 0, end = 0;
    uint64_t highest = 0;
    // each line is "start-end perms offset device inode path"; only the range counts
    while (std::fscanf(file, "%llx-%llx%*[^\n]", &start, &end) == 2) {
        if (end > highest) highest = end;
    }
    std::fclose(file);
    return highest;
}

// The user address space a process of this build could map when nothing limits it.
static uint64_t userAddressSpaceBytes()
{
    if (sizeof(void*) > 4) return uint64_t(1) << 47;  // the lower half of a 48-bit address space
    // A 32-bit process has 4 GiB under a 64-bit kernel, 3 GiB under a 32-bit one with the usual
    // split (1 or 2 with others), and 3 GiB again under the personality that asks for it.
    // Neither uname nor the build tells which, but the kernel puts the stack at the top of the
    // user space, at most some MiB below it, so the top is its end rounded up to a whole GiB.
    const uint64_t gigabyte = uint64_t(1) << 30;
    const uint64_t highest = highestMappingEnd();
    if (highest == 0) return 3 * gigabyte;  // the smaller of the usual sizes
    return (highest + gigabyte - 1) / gigabyte * gigabyte;
}

void* mapZeroedPages(uint64_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
    void* block = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

// defined by the runtime of AddressSanitizer
extern "C" void __asan_poison_memory_region(void const volatile* begin, size_t size) __attribute__((weak));
extern "C" void __asan_unpoison_memory_region(void const volatile* begin, size_t size) __attribute__((weak));

void poisonForSanitizer(const void* begin, uint64_t bytes)
{
    if (__asan_poison_memory_region) __asan_poison_memory_region(begin, size_t(bytes));
}

void unmapPages(void* block, uint64_t bytes)
{
    if (!block) return;
    // the addresses may be mapped again, and must not stay poisoned
    if (__asan_unpoison_memory_region) __asan_unpoison_memory_region(block, size_t(bytes));
    munmap(block, size_t(bytes));
}

MemoryStatus queryMemoryStatus()
{
    MemoryStatus status = {};
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        status.totalPhysicalBytes = uint64_t(info.totalram) * info.mem_unit;
        status.availablePhysicalBytes = uint64_t(info.freeram) * info.mem_unit;
    }
    // MemAvailable counts reclaimable page cache as well, which is what the system can really give
    const uint64_t available = readProcKilobytes("/proc/meminfo", "MemAvailable");
    if (available > 0) status.availablePhysicalBytes = available;
    if (status.availablePhysicalBytes > status.totalPhysicalBytes)
        status.availablePhysicalBytes = status.totalPhysicalBytes;

    uint64_t addressSpace = userAddressSpaceBytes();
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        uint64_t(limit.rlim_cur) < addressSpace)
        addressSpace = limit.rlim_cur;
    const uint64_t mapped = readProcKilobytes("/proc/self/status", "VmSize");
    status.availableVirtualBytes = mapped < addressSpace ? addressSpace - mapped : 0;
    return status;
}

static bool hasAddressLimit()
{
    struct rlimit limit;
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// The C library's own ceiling for the size below which it takes blocks from the heap, which
// its adaptation to freed blocks reaches at most: 32 MB on 64-bit, 16 MB on 32-bit.
constexpr int HEAP_BLOCK_CEILING = int(4 * 1024 * 1024 * sizeof(long));
// Free heap kept for reuse: enough for the driver's first redraw of a million facets.
constexpr int KEPT_FREE_HEAP_BYTES = 4 * HEAP_BLOCK_CEILING;

void setUpHeapForGraphicsDriver()
{
    // under a limit the driver needs every address it can get back
    if (hasAddressLimit()) {
        mallopt(M_ARENA_MAX, 1);
        return;
    }
    mallopt(M_MMAP_THRESHOLD, HEAP_BLOCK_CEILING);
    mallopt(M_TRIM_THRESHOLD, KEPT_FREE_HEAP_BYTES);
}

// Well below the heap block ceiling, so the blocks come from the heap; no more of them than
// the heap keeps once they are freed.
constexpr int64_t WARM_BLOCK_BYTES = 4 << 20;
constexpr int MAX_WARM_BLOCKS = int(KEPT_FREE_HEAP_BYTES / WARM_BLOCK_BYTES * 3 / 4);
constexpr int MAX_HEAP_WARMERS = 2;

static char* warmBlocks[MAX_WARM_BLOCKS];
static int warmBlockCount = 0;
static std::thread heapWarmers[MAX_HEAP_WARMERS];

// Warmer `warmer` of `warmers` writes every page of every warmers-th block from its own.
static void writeWarmBlocks(int warmer, int warmers)
{
    for (int block = warmer; block < warmBlockCount; block += warmers) {
        volatile char* const bytes = warmBlocks[block];
        for (int64_t at = 0; at < WARM_BLOCK_BYTES; at += 4096) bytes[at] = 0;
    }
}

void startWarmingHeap(int64_t bytes)
{
    if (hasAddressLimit() || warmBlockCount > 0) return;
    // a thread still joinable when the program ends, after a fatal error in the frame say,
    // would end it with std::terminate
    static const bool exitHandlerSet = std::atexit(finishWarmingHeap) == 0;
    (void)exitHandlerSet;
    const int wanted = int(std::clamp<int64_t>(bytes / WARM_BLOCK_BYTES, 0, MAX_WARM_BLOCKS));
    while (warmBlockCount < wanted) {
        char* const block = static_cast<char*>(std::malloc(size_t(WARM_BLOCK_BYTES)));
        if (!block) break;
        warmBlocks[warmBlockCount++] = block;
    }
    // one warmer unless two leave processors for the readers
    const int warmers = countUsableProcessors() >= 4 ? MAX_HEAP_WARMERS : 1;
    try {
        for (int warmer = 0; warmer < warmers && warmBlockCount > 0; ++warmer)
            heapWarmers[warmer] = std::thread(writeWarmBlocks, warmer, warmers);
    } catch (const std::system_error&) {
        // no room for a thread: its blocks are freed unwritten
    }
}

void finishWarmingHeap()
{
    if (warmBlockCount == 0) return;
    for (std::thread& warmer : heapWarmers)
        if (warmer.joinable()) warmer.join();
    for (int block = 0; block < warmBlockCount; ++block) std::free(warmBlocks[block]);
    warmBlockCount = 0;
}

// defined by the sanitizer runtime when the program is built with LeakSanitizer
extern "C" void __lsan_do_leak_check() __attribute__((weak));

void checkLeaksBeforeEarlierExitHandlers()
{
    if (__lsan_do_leak_check) std::atexit(__lsan_do_leak_check);
}
