// The real binary in a window of the private display, driven with xdotool and read with xwd.
#include "viewer_window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds)
{
    return Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
}

void waitABit()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Reads until `test` holds or time runs out; returns the last reading.
template <typename Read, typename Test>
auto pollUntil(Read read, const Test& test, double seconds) -> decltype(read())
{
    const auto deadline = deadlineAfter(seconds);
    auto last = read();
    while (!test(last) && Clock::now() < deadline) {
        waitABit();
        last = read();
    }
    return last;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// XWD's header and colour map are stored most significant byte first.
uint32_t bigEndianWord(const std::string& bytes, size_t offset)
{
    if (offset + 4 > bytes.size()) throw std::runtime_error("xwd: file too short");
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | (unsigned char)bytes[offset + i];
    return value;
}

// The 8 bits of a colour channel: the bits under `mask`, scaled to 0..255.
int channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t top = mask >> shift;
    return int(((pixel >> shift) & top) * 255 / top);
}

WindowSize sizeOfWindow(const std::string& id)
{
    // "  Geometry: 400x400"
    const std::string report = runProgram({"xdotool", "getwindowgeometry", id}).out;
    WindowSize size;
    const size_t at = report.find("Geometry: ");
    if (at != std::string::npos)
        std::sscanf(report.c_str() + at, "Geometry: %dx%d", &size.width, &size.height);
    return size;
}

}  // namespace

Rgb Image::at(int x, int y) const
{
    const size_t offset = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {rgb.at(offset), rgb.at(offset + 1), rgb.at(offset + 2)};
}

double Image::share(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) const
{
    int all = 0, hits = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
            ++all;
            hits += test(at(x, y)) ? 1 : 0;
        }
    return all ? double(hits) / all : 0;
}

Image parseXwd(const std::string& bytes)
{
    // word indices of the header fields used here
    enum {
        XWD_HEADER_SIZE = 0, XWD_FILE_VERSION = 1, XWD_PIXMAP_FORMAT = 2, XWD_WIDTH = 4,
        XWD_HEIGHT = 5, XWD_BYTE_ORDER = 7, XWD_BITS_PER_PIXEL = 11, XWD_BYTES_PER_LINE = 12,
        XWD_RED_MASK = 14, XWD_GREEN_MASK = 15, XWD_BLUE_MASK = 16, XWD_COLOUR_COUNT = 19,
    };
    auto field = [&](int index) { return bigEndianWord(bytes, size_t(index) * 4); };
    const int ZPIXMAP = 2, XWD_VERSION = 7, XWD_COLOUR_BYTES = 12;
    if (field(XWD_FILE_VERSION) != uint32_t(XWD_VERSION)) throw std::runtime_error("xwd: not version 7");
    if (field(XWD_PIXMAP_FORMAT) != uint32_t(ZPIXMAP)) throw std::runtime_error("xwd: not ZPixmap");
    const uint32_t bitsPerPixel = field(XWD_BITS_PER_PIXEL);
    if (bitsPerPixel != 24 && bitsPerPixel != 32) throw std::runtime_error("xwd: not 24 or 32 bpp");

    Image image;
    image.width = int(field(XWD_WIDTH));
    image.height = int(field(XWD_HEIGHT));
    const size_t stride = field(XWD_BYTES_PER_LINE);
    const size_t start = field(XWD_HEADER_SIZE) + size_t(field(XWD_COLOUR_COUNT)) * XWD_COLOUR_BYTES;
    const size_t pixelBytes = bitsPerPixel / 8;
    const bool mostSignificantFirst = field(XWD_BYTE_ORDER) != 0;
    if (start + stride * size_t(image.height) > bytes.size())
        throw std::runtime_error("xwd: image data too short");

    const uint32_t masks[3] = {field(XWD_RED_MASK), field(XWD_GREEN_MASK), field(XWD_BLUE_MASK)};
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const size_t offset = start + size_t(y) * stride + size_t(x) * pixelBytes;
            uint32_t pixel = 0;
            for (size_t i = 0; i < pixelBytes; ++i) {
                const uint32_t byte = (unsigned char)bytes[offset + i];
                pixel |= mostSignificantFirst ? byte << (8 * (pixelBytes - 1 - i)) : byte << (8 * i);
            }
            for (int c = 0; c < 3; ++c)
                image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3 + size_t(c)] =
                    (unsigned char)channel(pixel, masks[c]);
        }
    return image;
}

ViewerWindow::ViewerWindow(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workingDirectory)
{
    ensurePrivateDisplay();
    const std::string out = outputs.path() + "/stdout", err = outputs.path() + "/stderr";
    child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) throw std::runtime_error("fork failed");
}

ViewerWindow::~ViewerWindow()
{
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

bool ViewerWindow::isRunning()
{
    if (!ended && waitpid(child, &status, WNOHANG) == child) ended = true;
    return !ended;
}

void ViewerWindow::runTool(const std::vector<std::string>& args) const
{
    const RunResult run = runProgram(args);
    if (run.exitCode != 0)
        throw std::runtime_error(args[0] + " " + args[1] + " failed: " + run.err);
}

std::string ViewerWindow::toolOutput(const std::vector<std::string>& args) const
{
    return runProgram(args).out;
}

bool ViewerWindow::waitForWindow(double seconds)
{
    const auto deadline = deadlineAfter(seconds);
    while (Clock::now() < deadline && isRunning()) {
        // one program at a time per display, so its title finds it; GLUT's menu windows
        // carry no such name. Only a mapped window can be captured.
        std::istringstream found(
            toolOutput({"xdotool", "search", "--onlyvisible", "--name", "^meshreel, frame"}));
        if (found >> windowId) return true;
        waitABit();
    }
    return false;
}

std::string ViewerWindow::title() const
{
    std::string name = toolOutput({"xdotool", "getwindowname", windowId});
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

bool ViewerWindow::waitForTitle(const std::string& expected, double seconds)
{
    // an ended program shows no further title
    const auto isDone = [&](const std::string& title) { return title == expected || !isRunning(); };
    return pollUntil([this] { return title(); }, isDone, seconds) == expected;
}

WindowSize ViewerWindow::size() const
{
    return sizeOfWindow(windowId);
}

WindowSize ViewerWindow::waitForSize(const std::function<bool(WindowSize)>& test,
                                     double seconds) const
{
    return pollUntil([this] { return size(); }, test, seconds);
}

void ViewerWindow::pressKeys(const std::vector<std::string>& keys) const
{
    runTool({"xdotool", "windowfocus", "--sync", windowId});
    std::vector<std::string> command{"xdotool", "key", "--delay", "20"};
    command.insert(command.end(), keys.begin(), keys.end());
    runTool(command);
}

void ViewerWindow::movePointer(int x, int y) const
{
    // not --sync: xdotool then waits 15 s when the pointer is already there, and its
    // closing the display connection makes the server carry out the move before it exits
    runTool({"xdotool", "mousemove", "--window", windowId, std::to_string(x),
             std::to_string(y)});
}

void ViewerWindow::pressButton(int x, int y) const
{
    movePointer(x, y);
    runTool({"xdotool", "mousedown", "1"});
}

void ViewerWindow::releaseButton(int x, int y) const
{
    movePointer(x, y);
    runTool({"xdotool", "mouseup", "1"});
}

void ViewerWindow::click(int x, int y) const
{
    pressButton(x, y);
    runTool({"xdotool", "mouseup", "1"});
}

void ViewerWindow::chooseMenuEntry(int x, int y, int index, int entryCount) const
{
    // freeglut leaves its menu open after a right click, and a left click on an entry then
    // chooses it. The menu is a window of its own, mapped only while it is open.
    movePointer(x, y);
    runTool({"xdotool", "click", "3"});
    const auto findMenu = [this] {
        std::string id;
        std::istringstream(toolOutput({"xdotool", "search", "--onlyvisible", "--name", "^freeglut menu$"})) >> id;
        return id;
    };
    const std::string menu = pollUntil(findMenu, [](const std::string& id) { return !id.empty(); }, 20);
    if (menu.empty()) throw std::runtime_error("the pop-up menu did not open");
    // the entries are all of one height and fill the menu but for a thin border
    const int entryY = sizeOfWindow(menu).height * (2 * index + 1) / (2 * entryCount);
    runTool({"xdotool", "mousemove", "--window", menu, "20", std::to_string(entryY)});
    runTool({"xdotool", "click", "1"});
}

void ViewerWindow::resize(int width, int height) const
{
    runTool({"xdotool", "windowsize", windowId, std::to_string(width), std::to_string(height)});
}

Image ViewerWindow::capture() const
{
    const RunResult run = runProgram({"xwd", "-id", windowId, "-silent"});
    if (run.exitCode != 0) throw std::runtime_error("xwd failed: " + run.err);
    return parseXwd(run.out);
}

Image ViewerWindow::waitForImage(const std::function<bool(const Image&)>& test,
                                 double seconds) const
{
    return pollUntil([this] { return capture(); }, test, seconds);
}

RunResult ViewerWindow::waitForExit(double seconds)
{
    const auto deadline = deadlineAfter(seconds);
    RunResult result;
    while (isRunning() && Clock::now() < deadline) waitABit();
    if (isRunning()) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ended = true;
        result.timedOut = true;
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = readFile(outputs.path() + "/stdout");
    result.err = readFile(outputs.path() + "/stderr");
    return result;
}
