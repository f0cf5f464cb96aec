// The window watch: PropertyNotify events for the title, and one-pixel XGetImage reads.
#include "window_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

// A window that is not mapped yet cannot be read; such errors only mean "not yet".
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The mask's lowest set bit gives the shift, and the shifted mask is the channel's largest value,
// which scales to 255. With mask 0xF800 the shift is 11 and the top 31, so a level of 16 gives 16
// * 255 / 31 = 131. An empty mask gives 0.
int channel(unsigned long pixel, unsigned long mask)
{
    int shift = 0;
    while (mask && !((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return top ? int(((pixel >> shift) & top) * 255 / top) : 0;
}

// "meshreel, frame 0012 - ..." gives 12; anything else 0.
int titleFrameNumber(const char* title)
{
    const char* const prefix = "meshreel, frame ";
    // A title shorter than the prefix differs at its terminating zero, so the loop never reads
    // past its end.
    for (const char* p = prefix; *p; ++p, ++title)
        if (*title != *p) return 0;
    return std::atoi(title);
}

}  // namespace

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

WindowWatch::WindowWatch(const std::string& windowId)
    : display(XOpenDisplay(nullptr)), window(std::stoul(windowId))
{
    if (!display) throw std::runtime_error("cannot open the display");
    // The handler holds for the whole process; Xlib's default one would exit on the first failed
    // request.
    XSetErrorHandler(ignoreXError);
    XSelectInput(display, window, PropertyChangeMask);
    // Waits until the server has handled the selection, so later title changes are queued even
    // before the watch starts.
    XSync(display, False);
}

WindowWatch::~WindowWatch()
{
    XCloseDisplay(display);
}

std::vector<FrameSighting> WindowWatch::watchTitleUntil(int lastFrame, double seconds)
{
    const Atom wmName = XInternAtom(display, "WM_NAME", False);
    std::vector<FrameSighting> seen;
    const double deadline = steadySeconds() + seconds;
    while ((seen.empty() || seen.back().frameNumber != lastFrame) && steadySeconds() < deadline) {
        if (!XPending(display)) {
            pollfd connection = {ConnectionNumber(display), POLLIN, 0};
            // The short wait lets the loop check the deadline again when no events come.
            poll(&connection, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != PropertyNotify || event.xproperty.atom != wmName) continue;
        // Taken before the title is fetched, so that round trip does not count.
        const double at = steadySeconds();
        char* title = nullptr;
        if (!XFetchName(display, window, &title) || !title) continue;
        const int number = titleFrameNumber(title);
        XFree(title);
        // a redraw of the last frame still queued from the previous pass starts nothing
        if (seen.empty() && number == lastFrame) continue;
        // The event carries no text, so two quick changes may both fetch the newer title; the
        // second is dropped here.
        if (number > 0 && (seen.empty() || seen.back().frameNumber != number)) seen.push_back({number, at});
    }
    return seen;
}

bool WindowWatch::readPixel(int x, int y, int rgb[3])
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    rgb[0] = channel(pixel, image->red_mask);
    rgb[1] = channel(pixel, image->green_mask);
    rgb[2] = channel(pixel, image->blue_mask);
    XDestroyImage(image);
    return true;
}

bool WindowWatch::showsStripGrey(int x, int y)
{
    int rgb[3];
    if (!readPixel(x, y, rgb)) return false;
    for (int c : rgb)
        if (c < 125 || c > 131) return false;
    return true;
}

bool addPass(const std::vector<FrameSighting>& pass, int lastFrame, double& frames, double& seconds)
{
    // Three sightings leave at least one interval after the skipped first one. Sightings 1, 2, ...
    // 36 add 34 frames; a refused pass leaves both totals alone.
    if (pass.size() < 3 || pass.back().frameNumber != lastFrame) return false;
    const FrameSighting& first = pass[1];
    const FrameSighting& last = pass.back();
    frames += last.frameNumber - first.frameNumber;
    seconds += last.seconds - first.seconds;
    return true;
}
