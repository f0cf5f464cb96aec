// Paths, directories and regular files, their stamps, the terminal and the working directory.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Wraps POSIX file calls so that callers get a plain kind, bool, number or string and no system
// type. The two directory listings share one loop and differ only in the filter they pass to it,
// and both ways of taking a stamp fill it through one conversion, so their results can be
// compared. Nothing is remembered between calls.
PathKind queryPathKind(const char* path)
{
    struct stat info;
    // Any failure of stat counts as missing, a dangling symbolic link included, since stat follows
    // links.
    if (stat(path, &info) != 0) return PATH_MISSING;
    return S_ISDIR(info.st_mode) ? PATH_DIRECTORY : PATH_FILE;
}

bool matchesOffPattern(const char* name)
{
    for (const char* p = name; *p; ++p) {
        // Setting bit 0x20 lowers an ASCII capital: 'O' is 0x4F and becomes 0x6F, 'o'. A
        // terminating zero becomes 0x20, which matches no letter, so the chain stops there and
        // never reads past the name's end.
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
        // The name is copied at once because the next readdir may overwrite the entry.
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
    if (mkdir(path, 0777) == 0 || (errno == EEXIST && queryPathKind(path) == PATH_DIRECTORY)) return true;
    // what is there is no folder, which says more than that it exists
    if (errno == EEXIST) errno = ENOTDIR;
    return false;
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
    // O_NONBLOCK was needed only for the open, so it is cleared before the stream is handed out.
    if (!notRegular && fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0)
        file = fdopen(descriptor, mode);
    if (!file) {
        // close may change errno, which the caller reads to learn why the open failed.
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

std::FILE* openMemoryFile(const void* bytes, int64_t size, int64_t length)
{
    const int descriptor = memfd_create("meshreel-frame", MFD_CLOEXEC);
    if (descriptor < 0) return nullptr;
    const char* from = static_cast<const char*>(bytes);
    for (int64_t written = 0; written < size;) {
        const ssize_t part = write(descriptor, from + written, size_t(size - written));
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) {
            close(descriptor);
            return nullptr;
        }
        written += part;
    }
    // the zeros are a hole: no memory is taken for them
    const bool lengthened = length <= size || ftruncate(descriptor, off_t(length)) == 0;
    std::FILE* file = lengthened && lseek(descriptor, 0, SEEK_SET) == 0 ? fdopen(descriptor, "rb") : nullptr;
    if (!file) close(descriptor);
    return file;
}

int64_t readFileAt(std::FILE* file, int64_t offset, void* to, int64_t bytes)
{
    const int descriptor = fileno(file);
    char* const start = static_cast<char*>(to);
    int64_t got = 0;
    while (got < bytes) {
        // pread may deliver less than asked, so the loop goes on behind what it has: with offset
        // 100 and 10 bytes wanted, a first part of 4 leads to a read of 6 at 104.
        const ssize_t part = pread(descriptor, start + got, size_t(bytes - got), off_t(offset + got));
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) break;
        got += part;
    }
    return got;
}

static FileStamp stampOf(const struct stat& info)
{
    // Seconds are widened before multiplying, so that the product is computed in 64 bits: 2 s and
    // 5 ns give 2000000005.
    return FileStamp{int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

bool operator==(const FileStamp& a, const FileStamp& b)
{
    // An inode number is unique only within its device, so both are compared.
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
    // Given a null buffer and size 0, the C library allocates one long enough, which must be freed
    // here.
    char* path = getcwd(nullptr, 0);
    if (!path) return std::string();
    std::string directory(path);
    std::free(path);
    return directory;
}

std::FILE* createFileForWriting(const char* path)
{
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    std::FILE* file = nullptr;
    if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0) file = fdopen(descriptor, "wb");
    if (!file) {
        const int error = errno;
        close(descriptor);
        errno = error;
    }
    return file;
}

bool isSpecialFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}
