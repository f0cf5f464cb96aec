// Other programs' frames made ahead: from the moment the frame list is known, threads of their
// own measure the field's range and make the frames' images in frame order, from a given
// frame on, while the window opens and the frames before are prescanned. Whole images are
// kept within a budget for each frame's first load; of the others the head (the first line
// and the counts) and the length, which is all a prescan reads.
#include "surface/foreign_frames.h"

#include "core/viewer_state.h"
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int64_t KEPT_IMAGE_BUDGET = int64_t(256) << 20;
constexpr int MAX_PREPARING_THREADS = 8;  // each holds a whole mesh while it works
constexpr int64_t COUNT_WORDS_BYTES = 12;

struct KeptImage {
    FileStamp stamp;
    std::vector<unsigned char> bytes;  // the whole image, or its head
    int64_t length;                    // of the whole image
};

// The threads' work and what they made. The main thread starts and stops them; the prescan,
// the loads (the read-ahead worker's too) and the threads meet under the lock.
struct Preparation {
    std::mutex lock;
    std::condition_variable progressed;
    std::map<int, KeptImage> kept;
    int64_t keptBytes = 0;
    std::vector<char> tried;  // per frame: made, or found bad, or passed over
    bool running = false;
    bool headsToo = false;  // the prescan is still to come: each frame's head is wanted
    bool rangeToo = false;  // the field's range is to be measured first
    int firstFrame = 0;
    int madeByCaller = -1;  // the frame the main thread makes itself
    std::atomic<int> nextStep{0};
    std::atomic<bool> stopping{false};
    std::thread coordinator;
};
Preparation preparation;

// The bytes up to the counts' end: the first line and the three counts.
int64_t headLength(const std::vector<unsigned char>& image)
{
    const auto lineEnd = std::find(image.begin(), image.end(), '\n');
    return std::min<int64_t>(int64_t(image.size()), int64_t(lineEnd - image.begin()) + 1 + COUNT_WORDS_BYTES);
}

// Keeps the image whole while the budget allows, else its head when a prescan will want it.
void keepImage(int frameIndex, const FileStamp& stamp, std::vector<unsigned char>& image, bool headsToo)
{
    const int64_t length = int64_t(image.size());
    std::lock_guard<std::mutex> guard(preparation.lock);
    const auto earlier = preparation.kept.find(frameIndex);
    if (earlier != preparation.kept.end()) {
        const KeptImage& replaced = earlier->second;
        if (int64_t(replaced.bytes.size()) == replaced.length) preparation.keptBytes -= replaced.length;
        preparation.kept.erase(earlier);
    }
    if (preparation.keptBytes + length <= KEPT_IMAGE_BUDGET) {
        preparation.keptBytes += length;
    } else {
        if (!headsToo) return;
        image.resize(size_t(headLength(image)));
        image.shrink_to_fit();
    }
    preparation.kept[frameIndex] = KeptImage{stamp, std::move(image), length};
}

void markTried(int frameIndex)
{
    std::lock_guard<std::mutex> guard(preparation.lock);
    preparation.tried[size_t(frameIndex)] = 1;
    preparation.progressed.notify_all();
}

void prepareFrames()
{
    const int frameCount = viewer.options.frameCount;
    for (int step; !preparation.stopping && (step = preparation.nextStep++) < frameCount;) {
        const int frame = (preparation.firstFrame + step) % frameCount;
        if (frame == preparation.madeByCaller) continue;
        const char* path = viewer.options.fileNames[frame].c_str();
        std::vector<unsigned char> image;
        std::string reason;
        FileStamp stamp;
        // a file that fails is made again, and refused, where the program meets it
        if (isForeignFrameName(path) && stampPath(path, stamp) && makeForeignImage(frame, image, reason))
            keepImage(frame, stamp, image, preparation.headsToo);
        markTried(frame);
    }
}

void coordinatePreparation()
{
    if (preparation.rangeToo) measureMovieRange();
    const int threadCount = std::max(1, std::min(countUsableProcessors(), MAX_PREPARING_THREADS));
    std::vector<std::thread> helpers;
    for (int k = 1; k < threadCount; ++k) helpers.emplace_back(prepareFrames);
    prepareFrames();
    for (std::thread& helper : helpers) helper.join();
    std::lock_guard<std::mutex> guard(preparation.lock);
    preparation.running = false;
    preparation.progressed.notify_all();
}

// Waits until the threads have tried the frame or have stopped.
void waitForFrameTried(std::unique_lock<std::mutex>& guard, int frameIndex)
{
    preparation.progressed.wait(guard, [&] { return !preparation.running || preparation.tried[size_t(frameIndex)]; });
}

}  // namespace

void startPreparingImages(int firstFrame, bool headsToo, bool rangeToo, int madeByCaller)
{
    stopPreparingImages();
    // a thread still running as the program ends would end it with std::terminate
    static const bool stoppedAtExit = std::atexit(stopPreparingImages) == 0;
    (void)stoppedAtExit;
    preparation.rangeToo = rangeToo;
    preparation.tried.assign(size_t(viewer.options.frameCount), 0);
    preparation.firstFrame = firstFrame;
    preparation.madeByCaller = madeByCaller;
    preparation.headsToo = headsToo;
    preparation.nextStep = 0;
    preparation.stopping = false;
    preparation.running = true;
    preparation.coordinator = std::thread(coordinatePreparation);
}

void stopPreparingImages()
{
    if (preparation.coordinator.joinable()) {
        preparation.stopping = true;
        preparation.coordinator.join();
    }
    std::lock_guard<std::mutex> guard(preparation.lock);
    preparation.running = false;
    preparation.kept.clear();
    preparation.keptBytes = 0;
}

void waitUntilPrepared(int frameIndex)
{
    std::unique_lock<std::mutex> guard(preparation.lock);
    if (size_t(frameIndex) < preparation.tried.size()) waitForFrameTried(guard, frameIndex);
}

bool takePreparedImage(int frameIndex, const FileStamp* stamp, bool headWillDo, std::vector<unsigned char>& image,
                       int64_t& length)
{
    std::unique_lock<std::mutex> guard(preparation.lock);
    if (size_t(frameIndex) < preparation.tried.size()) waitForFrameTried(guard, frameIndex);
    const auto kept = preparation.kept.find(frameIndex);
    if (!stamp || kept == preparation.kept.end() || !(kept->second.stamp == *stamp)) return false;
    KeptImage& found = kept->second;
    length = found.length;
    const bool whole = int64_t(found.bytes.size()) == found.length;
    if (headWillDo) {
        // the whole image stays for the first load
        image.assign(found.bytes.begin(), found.bytes.begin() + headLength(found.bytes));
        return true;
    }
    if (!whole) return false;
    image.swap(found.bytes);
    preparation.keptBytes -= length;
    preparation.kept.erase(kept);
    return true;
}

void keepPrescannedImage(int frameIndex, const FileStamp& stamp, std::vector<unsigned char>& image)
{
    keepImage(frameIndex, stamp, image, false);
}

void keepMadeImage(int frameIndex, const FileStamp& stamp, std::vector<unsigned char>& image)
{
    if (!image.empty()) keepImage(frameIndex, stamp, image, false);
    markTried(frameIndex);
}
