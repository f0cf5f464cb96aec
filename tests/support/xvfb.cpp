// A private Xvfb for one test process, so tests that open windows never share a display.
#include "test_support.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static pid_t xvfbPid = 0;

void prepareTestEnvironment()
{
    unsetenv("DISPLAY");
    // llvmpipe's rasteriser threads, and the pool's, the giving thread included: enough for
    // the tests of threads to see threads meet
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("MESHREEL_POOL_THREADS", "3", 0);
}

static void stopXvfb()
{
    if (xvfbPid > 0) {
        kill(xvfbPid, SIGTERM);
        waitpid(xvfbPid, nullptr, 0);
        xvfbPid = 0;
    }
}

void ensurePrivateDisplay(const char* screen)
{
    if (xvfbPid > 0) return;
    int ready[2];
    if (pipe(ready) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t testPid = getpid();
    xvfbPid = fork();
    if (xvfbPid == 0) {
        // a test process that dies without its atexit handlers (a crash, a sanitizer abort)
        // must take its Xvfb along, or the orphan holds ctest's output pipe open and ctest waits
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != testPid) _exit(1);
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        // -displayfd lets Xvfb pick a free display number and tell us which
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen,
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        std::perror("Xvfb");
        _exit(127);
    }
    close(ready[1]);
    char number[32] = {};
    ssize_t got = 0, total = 0;
    while (total < ssize_t(sizeof number) - 1 &&
           (got = read(ready[0], number + total, sizeof number - 1 - total)) > 0) {
        total += got;
        if (number[total - 1] == '\n') break;
    }
    close(ready[0]);
    if (total <= 0) {
        std::fprintf(stderr, "test support: Xvfb did not start (is it installed?)\n");
        std::exit(1);
    }
    const std::string display = ":" + std::to_string(std::atoi(number));
    setenv("DISPLAY", display.c_str(), 1);
    std::atexit(stopXvfb);
}
