// Watches the program's window from this process over Xlib: the moment each frame number
// first appears in its title, and whether its first picture has been swapped in.
#pragma once

#include <string>
#include <vector>

struct FrameSighting {
    int frameNumber;  // as the title shows it, counted from 1
    double seconds;   // on the steady clock
};

class WindowWatch {
public:
    // `windowId` as xdotool prints it. Title changes are collected from this call on.
    explicit WindowWatch(const std::string& windowId);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Each new frame number in the title with the time it first showed, until `lastFrame`
    // shows or `seconds` pass; a pass opens with the first other number.
    std::vector<FrameSighting> watchTitleUntil(int lastFrame, double seconds);
    // True once the pixel at (x, y) is the control strip's grey.
    bool showsStripGrey(int x, int y);
    // The red, green and blue of the pixel at (x, y), 0 to 255; false when it cannot be read.
    bool readPixel(int x, int y, int rgb[3]);

private:
    struct _XDisplay* display;
    unsigned long window;
};

double steadySeconds();

// Adds one pass through a movie of `lastFrame` frames to `frames` and `seconds`, from the
// second frame's title on (the first one waits for the key); false when the pass did not
// reach the last frame.
bool addPass(const std::vector<FrameSighting>& pass, int lastFrame, double& frames, double& seconds);
