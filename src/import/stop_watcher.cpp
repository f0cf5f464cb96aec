// The thread that ends a run at a stop signal, at once: a reader in a long loop or a large
// allocation cannot be asked to stop, so the program ends around it.
#include "import/import.h"

#include "platform/platform.h"

#include <mutex>
#include <thread>

static std::mutex actionLock;
static StopAction stopAction;

static void endOnStopSignal()
{
    const int signal = waitForStopSignal();
    std::lock_guard<std::mutex> hold(actionLock);
    stopAction(signal);
}

void startStopWatcher(StopAction action)
{
    setStopAction(std::move(action));
    watchStopSignals();
    std::thread(endOnStopSignal).detach();
}

void setStopAction(StopAction action)
{
    std::lock_guard<std::mutex> hold(actionLock);
    stopAction = std::move(action);
}
