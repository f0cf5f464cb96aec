// The processors and the clock.
#include "platform/platform.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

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
