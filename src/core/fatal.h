// The one path by which the program ends on an error: the message goes to the standard
// error stream and the process exits with the code. Tests and fuzzers set a hook to catch it.
#pragma once

#include <string>

// Exit codes.
constexpr int EXIT_CODE_QUIT = 0;
constexpr int EXIT_CODE_BAD_INPUT = 1;     // no files, unreadable file, bad index, bad binary length
constexpr int EXIT_CODE_NOT_OFF = 2;       // no OFF, missing counts, empty directory
constexpr int EXIT_CODE_NOT_FOUND = 3;     // first name does not exist
constexpr int EXIT_CODE_FRAME_RANGE = 4;   // --frames reaches past the movie
constexpr int EXIT_CODE_BAD_CLIP = 5;
constexpr int EXIT_CODE_BINARY_LENGTH = 10;
constexpr int EXIT_CODE_EXPORT_WRITE = 20; // an exported frame or video could not be written
constexpr int EXIT_CODE_NO_DRAWING = 21;   // no display and no Xvfb, or no offscreen drawing
constexpr int EXIT_CODE_BAD_OPTION = 100;

// Called instead of printing and exiting when set. It must not return: the hook of the tests
// and fuzz targets throws, and the readers close their file as the exception passes (a
// longjmp would leave it open). If it does return, the program exits as usual.
using FatalHook = void (*)(int exitCode, const std::string& message);
void setFatalHook(FatalHook hook);

// A fatal error met on a worker thread, kept to be raised on the main thread at the moment the
// program would have met it there.
struct DeferredFatal {
    int exitCode;
    std::string message;
};
// While on, fatalError on the calling thread throws a DeferredFatal instead of ending the
// program or calling the hook.
void deferFatalErrorsOnThisThread(bool defer);
// Ends the program with a kept error, as fatalError would have.
[[noreturn]] void raiseDeferredFatal(const DeferredFatal& fatal);

[[noreturn]] void fatalError(int exitCode, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// fatalError for a program whose other threads may still be running, in a reader that cannot
// be interrupted say: it ends without destroying the static objects they may be using, so only
// the handlers registered with std::at_quick_exit run.
[[noreturn]] void fatalErrorLeavingThreads(int exitCode, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The system's own report for a file that cannot be opened: "path: reason", exit code 1.
[[noreturn]] void fatalOpenError(const char* path);

// A rule of the program's threads (the table in docs/ARCHITECTURE.md) checked where that costs
// a comparison. A broken rule is a fault of the program, not of its input, and no hook may
// carry on past it: the rule goes to the standard error stream and the process aborts, in
// every build.
void checkThreadRule(bool holds, const char* rule);
