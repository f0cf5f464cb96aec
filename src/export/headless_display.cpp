// A display for GLUT when the machine has none: a private Xvfb for the length of the run.
#include "export/export.h"

#include "core/fatal.h"
#include "platform/platform.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static ChildProcess privateServer;

static void stopPrivateServer()
{
    if (privateServer.pid > 0) stopChild(privateServer);
}

static bool canOpenDisplay(const char* name)
{
    Display* display = XOpenDisplay(name);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

void ensureExportDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (name && *name && canOpenDisplay(name)) return;
    // -displayfd 1: Xvfb takes a free display number and writes it to its standard output
    const std::vector<std::string> command = {"Xvfb", "-displayfd", "1", "-screen", "0",
                                              "640x480x24", "-nolisten", "tcp"};
    if (!startChildProcess(command, PIPE_FROM_CHILD_STDOUT, privateServer))
        fatalError(EXIT_CODE_NO_DRAWING,
                   "meshreel: no display to draw on, and Xvfb could not be started: %s\n",
                   std::strerror(errno));
    std::atexit(stopPrivateServer);
    std::string number;
    if (!readLineFromChild(privateServer, number) || number.empty())
        fatalError(EXIT_CODE_NO_DRAWING, "meshreel: no display to draw on, and Xvfb did not start\n");
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    std::fprintf(stderr, "meshreel: no display; drawing on a private Xvfb at %s\n", display.c_str());
}
