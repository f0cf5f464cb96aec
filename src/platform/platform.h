// The few services meshreel needs from the operating system. Only the platform_*.cpp files
// beside this header include system headers, so a port to another system replaces those.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- files (platform_files.cpp) ----
enum PathKind { PATH_MISSING = 0, PATH_FILE = 1, PATH_DIRECTORY = 2 };

PathKind queryPathKind(const char* path);

// True for names of the form "*.off*": any characters, ".off", any characters.
// The extension is matched without regard to case, as desktop file searches do.
bool matchesOffPattern(const char* name);

// Appends the names of the entries of `directory` that match "*.off*", in the order the
// system lists them, whatever their kind. Returns false when the directory cannot be read.
bool listOffEntries(const char* directory, std::vector<std::string>& names);

// Appends the names of all entries of `directory` but "." and "..", in the order the system
// lists them. Returns false when the directory cannot be read.
bool listDirectoryEntries(const char* directory, std::vector<std::string>& names);

// Appends the paths that the wildcard `pattern` (*, ? and [...]) matches, in byte order.
// Returns false when nothing matches.
bool expandWildcard(const char* pattern, std::vector<std::string>& paths);

// Makes the directory `path` unless it is one already; false when it cannot be made, with errno
// ENOTDIR when something else is there.
bool makeDirectory(const char* path);

// True when `stream` is a terminal, where a progress bar may redraw itself.
bool isTerminal(std::FILE* stream);

// Opens `path` for reading (`mode` as for fopen) when it is a regular file, and never waits
// to do so: a plain open of a FIFO without a writer blocks for good. Null when it cannot be
// opened, with errno saying why, or when it is not a regular file, with `notRegular` set.
std::FILE* openRegularFile(const char* path, const char* mode, bool& notRegular);

// Opens `path` for writing as fopen(path, "wb") does, but never waits to: a FIFO without a
// reader fails at once (ENXIO) instead of blocking for good. Null with errno set on failure.
std::FILE* createFileForWriting(const char* path);
// True when `path` is, or links to, neither a regular file nor a folder: a FIFO, a device or a
// socket, which a finished file is not put in place of.
bool isSpecialFile(const char* path);

// The position in an open file, in 64 bits on every build (std::ftell's long has 32 on a
// 32-bit one); -1 on failure.
int64_t tellFile(std::FILE* file);

// The length of an open file, in 64 bits as tellFile; -1 on failure.
int64_t measureOpenFile(std::FILE* file);

// Reads up to `bytes` from `offset` of an open file into `to` without moving the file's
// position, so that several threads can read one file at once: the bytes read, fewer only at
// the file's end or on an error.
int64_t readFileAt(std::FILE* file, int64_t offset, void* to, int64_t bytes);
// A file in memory holding a copy of `bytes`, then zeros up to `length` bytes, opened for
// reading as a file on disk would be (readFileAt, measureOpenFile and the stdio calls work on
// it); null when it cannot be made.
std::FILE* openMemoryFile(const void* bytes, int64_t size, int64_t length);
// What tells one state of a file from another: its length, its modification time and the
// file it is. Equal stamps mean the file was not written in between, as far as the system tells.
struct FileStamp {
    int64_t bytes;
    int64_t modifiedNs;
    uint64_t device;
    uint64_t inode;
};
bool operator==(const FileStamp& a, const FileStamp& b);
// The stamp of an open file, or of the file at `path`; false when it cannot be told.
bool stampOpenFile(std::FILE* file, FileStamp& stamp);
bool stampPath(const char* path, FileStamp& stamp);

// The current working directory, as the system names it; empty when it cannot be told.
std::string currentDirectory();

// ---- memory (platform_memory.cpp) ----
struct MemoryStatus {
    uint64_t totalPhysicalBytes;
    uint64_t availablePhysicalBytes;
    uint64_t availableVirtualBytes;  // address space this process can still map
};

MemoryStatus queryMemoryStatus();

// Zero-filled memory the system hands out page by page as it is first written: pages never
// written stay the kernel's shared zero page and cost nothing resident. Null when the address
// space has no room.
void* mapZeroedPages(uint64_t bytes);
// Gives back what mapZeroedPages returned for the same size.
void unmapPages(void* block, uint64_t bytes);
// In a build with AddressSanitizer, makes any access to the bytes an error, as to the space
// between two blocks of the allocator; does nothing in other builds. For guards between the
// slots of one mapping, which the sanitizer does not see into otherwise.
void poisonForSanitizer(const void* begin, uint64_t bytes);

// Sets the C library's allocator up for the graphics driver; called before any thread starts.
// Under a limit on the address space every thread shares the main allocation arena: otherwise
// the C library reserves 64 MB of address space for each thread that allocates, and the
// driver's threads alone take some 2 GB of it on a machine of 15 processors.
// Without a limit, freed memory stays in the process for the next frame. The driver takes a
// redraw's working memory afresh for every frame and frees it after; handed back to the system
// at once, or taken as a mapping of its own, the next frame faults all of it in again page by
// page, zeroed by the kernel, which at 100k facets costs as much as the drawing. Blocks below
// the C library's own ceiling for heap blocks (32 MB on 64-bit, where its adaptation to freed
// blocks would take it anyway) come from the heap, and up to four times that of free heap is
// kept: room for the working memory of a redraw of a million facets.
void setUpHeapForGraphicsDriver();

// The driver's first redraw would still fault that working memory in page by page on the
// drawing thread. startWarmingHeap takes about `bytes` of heap in blocks that one or two
// threads of their own write a byte a page of while the first frame is read; finishWarmingHeap
// waits for them and frees the blocks, which the heap keeps, so that the first redraw finds
// its pages mapped. Nothing is warmed under a limit on the address space, where the heap keeps
// nothing; finishWarmingHeap does nothing when no warming is under way.
void startWarmingHeap(int64_t bytes);
void finishWarmingHeap();

// ---- processors and clock (platform_machine.cpp) ----
// Processors online, at least 1.
int countProcessors();
// Processors this process may run on (its affinity, as `taskset` sets it), at least 1: more
// threads than these only wait for one another.
int countUsableProcessors();

int64_t elapsedMilliseconds();  // since the process started

// ---- leak checking (platform_memory.cpp) ----
// In a build with LeakSanitizer, checks for leaks at exit before the exit handlers
// registered so far run; does nothing in other builds. Called right after glutInit: freeglut
// closes the display at exit, and the display unloads Mesa's driver, whose allocations would
// then show as leaks of a module no longer known.
void checkLeaksBeforeEarlierExitHandlers();

// ---- processes (platform_processes.cpp) ----
// The pipe between this process and a child: into its standard input, or out of its standard
// output (its error stream then goes to /dev/null, as nobody reads it).
enum ChildPipe { PIPE_TO_CHILD_STDIN = 0, PIPE_FROM_CHILD_STDOUT = 1 };

struct ChildProcess {
    int pid = -1;
    int pipeFd = -1;    // our end of the pipe
    int errorsFd = -1;  // the file its error stream goes to, with `keepErrors`
};

// Starts args[0], looked up in PATH, with exactly `args` as its argument vector: no shell
// reads them, so no name or path in them can change the command. The child ends with this
// process. False, with errno set, when it could not be started, a program not found included.
// With `keepErrors` its error stream goes to a temporary file of its own, for takeChildErrors.
bool startChildProcess(const std::vector<std::string>& args, ChildPipe pipe, ChildProcess& child,
                       bool keepErrors = false);
// What the child wrote on its error stream (with `keepErrors`), once it has ended; the file goes.
std::string takeChildErrors(ChildProcess& child);
// Writes all the bytes into the child's pipe; false when it fails, also when the child has
// closed its end (which would otherwise end this process with SIGPIPE).
bool writeToChild(const ChildProcess& child, const void* data, size_t bytes);
// Reads the child's output up to a newline or its end; false when nothing came.
bool readLineFromChild(const ChildProcess& child, std::string& line);
// Closes our end of the pipe and waits for the child: its exit code, or -1 when a signal ended it.
int waitForChild(ChildProcess& child);
// Asks the child to stop (SIGTERM) and waits for it.
void stopChild(ChildProcess& child);
// Ends the child at once (SIGKILL), with no chance to finish its output, and waits for it.
void killChild(ChildProcess& child);

// ---- stop signals (platform_signals.cpp) ----
// From now on SIGINT, SIGTERM and SIGHUP no longer end the process at once: a handler that
// does nothing else notes the first of them, and the run's loops ask for it between steps,
// so that they can end tidily. Children are started in a process group of their own, so a
// Ctrl-C on the terminal reaches this process alone, which then stops them itself.
void watchStopSignals();
// The signal noted so far, or 0.
int receivedStopSignal();
// Waits, on a thread of its own, until a stop signal is noted; returns it.
int waitForStopSignal();
// "SIGINT", "SIGTERM" or "SIGHUP".
const char* nameStopSignal(int signal);
// The exit code of a run ended by a stop signal, as a shell reports a process the signal killed.
constexpr int stopSignalExitCode(int signal)
{
    return 128 + signal;
}
// waitForChild that gives up when a stop signal is noted, leaving the child running:
// CHILD_STILL_RUNNING then, otherwise the child's exit code, or -1 when a signal ended it.
constexpr int CHILD_STILL_RUNNING = -2;
int waitForChildUnlessStopped(ChildProcess& child);
