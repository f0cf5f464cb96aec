// Temporary directories, running programs and catching fatal errors for the tests.
#include "test_support.h"

#include "core/fatal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/meshreel-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

TempDir::~TempDir()
{
    const std::string command = "rm -rf '" + root + "'";
    if (std::system(command.c_str()) != 0) {
        // nothing to do: a leftover folder under /tmp harms no later test
    }
}

std::string TempDir::write(const std::string& name, const std::string& content) const
{
    const std::string full = root + "/" + name;
    const size_t slash = full.rfind('/');
    const std::string command = "mkdir -p '" + full.substr(0, slash) + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("mkdir failed");
    std::ofstream file(full, std::ios::binary);
    file.write(content.data(), std::streamsize(content.size()));
    if (!file) throw std::runtime_error("cannot write " + full);
    return full;
}

std::string TempDir::makeDirectory(const std::string& name) const
{
    const std::string full = root + "/" + name;
    const std::string command = "mkdir -p '" + full + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("mkdir failed");
    return full;
}

static void drain(int fd, std::string& into, bool& open)
{
    char chunk[65536];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) into.append(chunk, size_t(got));
    else open = false;
}

RunResult runProgram(const std::vector<std::string>& args, const std::string& workingDirectory,
                     double timeoutSeconds)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);

    RunResult result;
    bool outOpen = true, errOpen = true;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(int64_t(timeoutSeconds * 1000));
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill(child, SIGKILL);
            result.timedOut = true;
            break;
        }
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        if (poll(fds, 2, int(left)) <= 0) continue;
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) drain(outPipe[0], result.out, outOpen);
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) drain(errPipe[0], result.err, errOpen);
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

static void throwFatal(int exitCode, const std::string& message)
{
    throw FatalExit{exitCode, message};
}

void installThrowingFatalHook()
{
    setFatalHook(throwFatal);
}
