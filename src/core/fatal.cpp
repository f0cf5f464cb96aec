// The single exit path for errors.
#include "core/fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Errors become a finished message for endWith, which throws it on a deferring thread, else calls
// the hook, else prints it and exits; only checkThreadRule goes around it.
static FatalHook fatalHook = nullptr;
static thread_local bool deferOnThisThread = false;

void setFatalHook(FatalHook hook)
{
    fatalHook = hook;
}

void deferFatalErrorsOnThisThread(bool defer)
{
    deferOnThisThread = defer;
}

[[noreturn]] static void endWith(int exitCode, const std::string& message, bool leavingThreads = false)
{
    if (deferOnThisThread) throw DeferredFatal{exitCode, message};
    if (fatalHook) fatalHook(exitCode, message);
    std::fputs(message.c_str(), stderr);
    std::fflush(stdout);
    if (leavingThreads) std::quick_exit(exitCode);
    std::exit(exitCode);
}

void raiseDeferredFatal(const DeferredFatal& fatal)
{
    // Throws once more if the calling thread still defers.
    endWith(fatal.exitCode, fatal.message);
}

static std::string formatMessage(const char* format, va_list args)
{
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string message(length > 0 ? size_t(length) : 0, '\0');
    std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    return message;
}

void fatalError(int exitCode, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = formatMessage(format, args);
    va_end(args);
    endWith(exitCode, message);
}

void fatalErrorLeavingThreads(int exitCode, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = formatMessage(format, args);
    va_end(args);
    endWith(exitCode, message, true);
}

void fatalOpenError(const char* path)
{
    // Taken first, since building the strings below could change errno.
    const std::string reason = std::strerror(errno);
    endWith(EXIT_CODE_BAD_INPUT, std::string(path) + ": " + reason + "\n");
}

void checkThreadRule(bool holds, const char* rule)
{
    if (holds) return;
    std::fprintf(stderr, "meshreel: thread rule broken: %s\n", rule);
    std::abort();
}
