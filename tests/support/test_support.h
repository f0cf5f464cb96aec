// Helpers shared by the unit and black-box tests: a private X display, temporary
// directories with fixture files, running the real binary, and catching fatal errors.
#pragma once

#include "core/version.h"

#include <string>
#include <vector>

// The first line the viewer prints, with the version the build wrote.
inline const std::string BANNER = std::string("meshreel version ") + PROGRAM_VERSION + "\n";

// Called first by every test process: the display of whoever runs the tests is forgotten, so
// no test reaches it, and the threads of the graphics driver and the worker pool are capped
// (where the caller has not set them), as CTest runs as many test processes as processors.
void prepareTestEnvironment();

// Starts an Xvfb of this test process's own and points DISPLAY at it, so parallel test
// processes never share a display. Only the tests that open a window call it, through
// ensureGlutWindow, ViewerWindow or before they run the viewer. Safe to call more than once;
// the first call's screen (width x height x depth) holds.
void ensurePrivateDisplay(const char* screen = "1024x768x24");

// Initialises GLUT once and makes a window current, so glutPostRedisplay and OpenGL calls
// work in unit tests. Safe to call from every fixture.
void ensureGlutWindow();
// True when a redisplay of that window was requested since the last call: lets GLUT handle
// its pending work once, drawing with a display callback that only counts.
bool takeRedisplayRequest();

// A fresh directory under the system's temporary folder, removed with all it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return root; }
    // Writes `content` to path()/name (creating subfolders) and returns the full path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string makeDirectory(const std::string& name) const;

private:
    std::string root;
};

// What the program did.
struct RunResult {
    int exitCode = -1;     // -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, if any
    bool timedOut = false; // killed after the time limit
    std::string out;
    std::string err;
};

// Runs `args[0]` (a path, or a name looked up in PATH) with `args` (argv[0] included), in
// `workingDirectory` when not empty, with standard input closed; kills it after `timeoutSeconds`.
RunResult runProgram(const std::vector<std::string>& args, const std::string& workingDirectory = "",
                     double timeoutSeconds = 30);

// The exception the unit tests' fatal hook throws in place of exiting.
struct FatalExit {
    int exitCode;
    std::string message;
};
void installThrowingFatalHook();
