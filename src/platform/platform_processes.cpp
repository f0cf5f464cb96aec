// Child processes started from an argument vector with a pipe, in a process group of their own.
#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
[[noreturn]] static void runChild(char* const* argv, ChildPipe pipe, const int ends[2], int report, int errors)
{
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the parent is already gone
    // a Ctrl-C on the terminal reaches the parent alone, which stops its children in order
    setpgid(0, 0);
    if (errors >= 0) dup2(errors, 2);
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

// An unlinked file for the child's error stream, closed on exec in every other child; -1 when
// none can be made, and the child then writes to this process's error stream.
static int makeErrorsFile()
{
    std::FILE* file = std::tmpfile();
    if (!file) return -1;
    const int errors = dup(fileno(file));
    std::fclose(file);
    if (errors >= 0) fcntl(errors, F_SETFD, FD_CLOEXEC);
    return errors;
}

bool startChildProcess(const std::vector<std::string>& args, ChildPipe pipe, ChildProcess& child, bool keepErrors)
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
    const int errors = keepErrors ? makeErrorsFile() : -1;
    const pid_t pid = fork();
    if (pid == 0) runChild(argv.data(), pipe, ends, report[1], errors);
    const int forkError = errno;
    close(report[1]);
    const int ours = pipe == PIPE_TO_CHILD_STDIN ? ends[1] : ends[0];
    close(pipe == PIPE_TO_CHILD_STDIN ? ends[0] : ends[1]);
    if (pid < 0) {
        close(ours);
        close(report[0]);
        if (errors >= 0) close(errors);
        errno = forkError;
        return false;
    }
    int execError = 0;
    const ssize_t got = read(report[0], &execError, sizeof execError);
    close(report[0]);
    if (got == ssize_t(sizeof execError)) {
        close(ours);
        if (errors >= 0) close(errors);
        waitpid(pid, nullptr, 0);
        errno = execError;
        return false;
    }
    child.pid = int(pid);
    child.pipeFd = ours;
    child.errorsFd = errors;
    return true;
}

std::string takeChildErrors(ChildProcess& child)
{
    std::string text;
    if (child.errorsFd < 0) return text;
    char block[4096];
    ssize_t got;
    for (off_t at = 0; (got = pread(child.errorsFd, block, sizeof block, at)) > 0 || (got < 0 && errno == EINTR);)
        if (got > 0) text.append(block, size_t(got)), at += got;
    close(child.errorsFd);
    child.errorsFd = -1;
    return text;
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
