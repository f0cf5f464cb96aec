// The signals that ask a long run to stop (Ctrl-C, a scheduler's time limit, a closed
// terminal): noted by a handler that does nothing else, and asked for by the run's loops.
#include "platform/platform.h"

#include <semaphore.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

// only a lock-free atomic may be written by a handler and read by every thread
static std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// posted by the handler (sem_post is safe in one) for a thread that waits for the signal
static sem_t stopPosted;

static const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

static void noteStopSignal(int signal)
{
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    sem_post(&stopPosted);
}

void watchStopSignals()
{
    static bool semaphoreMade = false;
    if (!semaphoreMade) sem_init(&stopPosted, 0, 0);
    semaphoreMade = true;
    struct sigaction action = {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    // system calls the signal interrupts go on: the loops look at the note between steps
    action.sa_flags = SA_RESTART;
    for (int signal : STOP_SIGNALS) sigaction(signal, &action, nullptr);
}

int receivedStopSignal()
{
    return stopSignal.load();
}

int waitForStopSignal()
{
    while (sem_wait(&stopPosted) != 0 && errno == EINTR) {
    }
    return stopSignal.load();
}

const char* nameStopSignal(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

int waitForChildUnlessStopped(ChildProcess& child)
{
    if (child.pipeFd >= 0) close(child.pipeFd);
    child.pipeFd = -1;
    // a child cannot be waited for with a timeout, so it is looked at every 10 ms
    const timespec pause = {0, 10 * 1000 * 1000};
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid_t(child.pid), &status, WNOHANG);
        if (ended == pid_t(child.pid)) {
            child.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (ended < 0 && errno != EINTR) {
            child.pid = -1;
            return -1;
        }
        if (receivedStopSignal() != 0) return CHILD_STILL_RUNNING;
        nanosleep(&pause, nullptr);
    }
}
