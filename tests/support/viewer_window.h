// Drives the real meshreel binary in a window on this test process's private display:
// start it, find its window, read the title, send keys and pointer events, resize it,
// capture its pixels, and collect its exit code and output.
#pragma once

#include "test_support.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct Rgb {
    int red, green, blue;
};

// A window's pixels, row by row from the top, three bytes each.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Rgb at(int x, int y) const;
    // Share of the pixels in [x0, x1) x [y0, y1), clipped to the image, for which `test` holds.
    double share(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) const;
};

// Reads the output of `xwd` (ZPixmap, 24 or 32 bits a pixel, either byte order).
// Throws std::runtime_error on anything else.
Image parseXwd(const std::string& bytes);

// Reads a PNG file as RGB (png_image.cpp). Throws std::runtime_error when it cannot.
Image readPng(const std::string& path);

struct WindowSize {
    int width = 0;
    int height = 0;
};

class ViewerWindow {
public:
    // Starts `program` with `args` (argv[0] excluded) in `workingDirectory`, standard input
    // closed, standard output and error going to files.
    ViewerWindow(const std::string& program, const std::vector<std::string>& args,
                 const std::string& workingDirectory);
    // Kills the program if it is still running.
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Polls for the program's top-level window to be mapped; false when the program ended or
    // time ran out.
    bool waitForWindow(double seconds = 20);
    // The X window id found by waitForWindow, as xdotool prints it.
    const std::string& id() const { return windowId; }
    std::string title() const;
    // Polls the title until it equals `expected`; false when time ran out or the program ended.
    bool waitForTitle(const std::string& expected, double seconds = 20);
    WindowSize size() const;
    // Polls the size until `test` holds; returns the last size seen.
    WindowSize waitForSize(const std::function<bool(WindowSize)>& test, double seconds = 20) const;

    // xdotool key names, for example "q", "plus", "shift+r". Gives the window input focus
    // first: there is no window manager to do it.
    void pressKeys(const std::vector<std::string>& keys) const;
    // Pointer positions are window pixels, y from the top; the button is the left one.
    void movePointer(int x, int y) const;
    void pressButton(int x, int y) const;
    void releaseButton(int x, int y) const;
    void click(int x, int y) const;
    // Opens the right button's pop-up menu at (x, y) and chooses entry `index`, 0 the first,
    // of its `entryCount` entries, with a left click.
    void chooseMenuEntry(int x, int y, int index, int entryCount) const;
    void resize(int width, int height) const;

    Image capture() const;
    // Captures until `test` holds or time runs out; returns the last capture.
    Image waitForImage(const std::function<bool(const Image&)>& test, double seconds = 20) const;

    // Waits for the program to end (killing it after `seconds`) and collects its output.
    RunResult waitForExit(double seconds = 20);
    bool isRunning();
    // The program's process id; under "/bin/sh -c '... exec'" the shell's, which becomes it.
    pid_t pid() const { return child; }

private:
    void runTool(const std::vector<std::string>& args) const;
    std::string toolOutput(const std::vector<std::string>& args) const;

    TempDir outputs;
    pid_t child = -1;
    int status = 0;
    bool ended = false;
    std::string windowId;
};
