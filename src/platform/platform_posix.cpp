// POSIX and Linux implementations of the platform services.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

PathKind queryPathKind(const char* path)
{
    struct stat info;
    if (stat(path, &info) != 0) return PATH_MISSING;
    return S_ISDIR(info.st_mode) ? PATH_DIRECTORY : PATH_FILE;
}

bool matchesOffPattern(const char* name)
{
    for (const char* p = name; *p; ++p) {
        if (p[0] == '.' && (p[1] | 0x20) == 'o' && (p[2] | 0x20) == 'f' && (p[3] | 0x20) == 'f')
            return true;
    }
    return false;
}

// Hands each entry name of `directory` that `keep` accepts to `names`.
static bool listEntries(const char* directory, bool (*keep)(const char*), std::vector<std::string>& names)
{
    DIR* dir = opendir(directory);
    if (!dir) return false;
    while (const dirent* entry = readdir(dir)) {
        if (keep(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return true;
}

bool listOffEntries(const char* directory, std::vector<std::string>& names)
{
    return listEntries(directory, matchesOffPattern, names);
}

static bool isOwnOrParent(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool listDirectoryEntries(const char* directory, std::vector<std::string>& names)
{
    return listEntries(directory, [](const char* name) { return !isOwnOrParent(name); }, names);
}

bool expandWildcard(const char* pattern, std::vector<std::string>& paths)
{
    glob_t matches = {};
    const bool found = glob(pattern, 0, nullptr, &matches) == 0;
    for (size_t k = 0; found && k < matches.gl_pathc; ++k) paths.emplace_back(matches.gl_pathv[k]);
    globfree(&matches);
    return found;
}

bool makeDirectory(const char* path)
{
    return mkdir(path, 0777) == 0 || (errno == EEXIST && queryPathKind(path) == PATH_DIRECTORY);
}

bool isTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

static bool isRegularFile(const struct stat& info)
{
    return S_ISREG(info.st_mode);
}

std::FILE* openRegularFile(const char* path, const char* mode, bool& notRegular)
{
    // a FIFO, socket, device or directory is refused before it is opened; one that takes the
    // name's place in between is opened without waiting and refused by its descriptor
    struct stat info;
    notRegular = stat(path, &info) == 0 && !isRegularFile(info);
    if (notRegular) return nullptr;
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    notRegular = fstat(descriptor, &info) == 0 && !isRegularFile(info);
    std::FILE* file = nullptr;
    if (!notRegular && fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0)
        file = fdopen(descriptor, mode);
    if (!file) {
        const int error = errno;
        close(descriptor);
        errno = error;
    }
    return file;
}

int64_t tellFile(std::FILE* file)
{
    return int64_t(ftello(file));  // off_t has 64 bits, as the build asks for large files
}

int64_t measureOpenFile(std::FILE* file)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return -1;
    return int64_t(info.st_size);
}

int64_t readFileAt(std::FILE* file, int64_t offset, void* to, int64_t bytes)
{
    const int descriptor = fileno(file);
    char* const start = static_cast<char*>(to);
    int64_t got = 0;
    while (got < bytes) {
        const ssize_t part = pread(descriptor, start + got, size_t(bytes - got), off_t(offset + got));
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) break;
        got += part;
    }
    return got;
}

static FileStamp stampOf(const struct stat& info)
{
    return FileStamp{int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

bool operator==(const FileStamp& a, const FileStamp& b)
{
    return a.bytes == b.bytes && a.modifiedNs == b.modifiedNs && a.device == b.device && a.inode == b.inode;
}

bool stampOpenFile(std::FILE* file, FileStamp& stamp)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return false;
    stamp = stampOf(info);
    return true;
}

bool stampPath(const char* path, FileStamp& stamp)
{
    struct stat info;
    if (stat(path, &info) != 0) return false;
    stamp = stampOf(info);
    return true;
}

std::string currentDirectory()
{
    char* path = getcwd(nullptr, 0);
    if (!path) return std::string();
    std::string directory(path);
    std::free(path);
    return directory;
}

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

static int64_t monotonicMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Taken when the program is loaded, so the clock counts from the process start.
static const int64_t processStartMs = monotonicMilliseconds();

int64_t elapsedMilliseconds()
{
    return monotonicMilliseconds() - processStartMs;
}

int countProcessors()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

int countUsableProcessors()
{
    cpu_set_t usable;
    if (sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0) return CPU_COUNT(&usable);
    return countProcessors();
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

// ---- leak checking ----

// defined by the sanitizer runtime when the program is built with LeakSanitizer
extern "C" void __lsan_do_leak_check() __attribute__((weak));

void checkLeaksBeforeEarlierExitHandlers()
{
    if (__lsan_do_leak_check) std::atexit(__lsan_do_leak_check);
}

// dup2 that also keeps a descriptor already in place open across exec.
static void placeDescriptor(int from, int to)
{
    if (from == to)
        fcntl(to, F_SETFD, 0);
    else
        dup2(from, to);
}

// In the child, between fork and exec: only async-signal-safe calls. A failed exec reports
// its errno through `report`, which the exec closes when it succeeds.
[[noreturn]] static void runChild(char* const* argv, ChildPipe pipe, const int ends[2], int report)
{
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the parent is already gone
    // a Ctrl-C on the terminal reaches the parent alone, which stops its children in order
    setpgid(0, 0);
    if (pipe == PIPE_TO_CHILD_STDIN) {
        placeDescriptor(ends[0], 0);
    } else {
        placeDescriptor(ends[1], 1);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, 2);
    }
    execvp(argv[0], argv);
    const int error = errno;
    if (write(report, &error, sizeof error) < 0) {
        // nothing more can be told
    }
    _exit(127);
}

bool startChildProcess(const std::vector<std::string>& args, ChildPipe pipe, ChildProcess& child)
{
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // a child that stops reading must show as a failed write, not end this process
    if (pipe == PIPE_TO_CHILD_STDIN) signal(SIGPIPE, SIG_IGN);

    int ends[2], report[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    if (pipe2(report, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) runChild(argv.data(), pipe, ends, report[1]);
    const int forkError = errno;
    close(report[1]);
    const int ours = pipe == PIPE_TO_CHILD_STDIN ? ends[1] : ends[0];
    close(pipe == PIPE_TO_CHILD_STDIN ? ends[0] : ends[1]);
    if (pid < 0) {
        close(ours);
        close(report[0]);
        errno = forkError;
        return false;
    }
    int execError = 0;
    const ssize_t got = read(report[0], &execError, sizeof execError);
    close(report[0]);
    if (got == ssize_t(sizeof execError)) {
        close(ours);
        waitpid(pid, nullptr, 0);
        errno = execError;
        return false;
    }
    child.pid = int(pid);
    child.pipeFd = ours;
    return true;
}

bool writeToChild(const ChildProcess& child, const void* data, size_t bytes)
{
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t wrote = write(child.pipeFd, next, bytes);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        next += wrote;
        bytes -= size_t(wrote);
    }
    return true;
}

bool readLineFromChild(const ChildProcess& child, std::string& line)
{
    line.clear();
    char c;
    ssize_t got;
    while ((got = read(child.pipeFd, &c, 1)) == 1 || (got < 0 && errno == EINTR)) {
        if (got != 1) continue;
        if (c == '\n') return true;
        line += c;
    }
    return !line.empty();
}

int waitForChild(ChildProcess& child)
{
    if (child.pipeFd >= 0) close(child.pipeFd);
    child.pipeFd = -1;
    int status = 0;
    while (waitpid(pid_t(child.pid), &status, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static void signalAndWait(ChildProcess& child, int signal)
{
    if (child.pid > 0) kill(pid_t(child.pid), signal);
    waitForChild(child);
}

void stopChild(ChildProcess& child)
{
    signalAndWait(child, SIGTERM);
}

void killChild(ChildProcess& child)
{
    signalAndWait(child, SIGKILL);
}
