// The binary OFF frame of an imported mesh, written under a temporary name and renamed when
// complete, so an interrupted or failed conversion never leaves a partial frame to be played.
#include "import/import.h"

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

// The frames under way, so that a stop signal can take them away from any thread at once;
// once sealed, no frame is begun or put under its name.
static struct {
    std::mutex lock;
    bool sealed = false;
    std::vector<std::string> partials;
} frameFiles;

// path/.name.part beside path/name.off: hidden, and not a name the viewer takes for a frame
static std::string makeTemporaryPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(nameStart);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".off") == 0) name.resize(name.size() - 4);
    return path.substr(0, nameStart) + "." + name + ".part";
}

static std::FILE* beginPartialFrame(const std::string& temporary, const std::string& path)
{
    std::lock_guard<std::mutex> hold(frameFiles.lock);
    if (frameFiles.sealed) refuseInput("%s: stopped", path.c_str());
    // a FIFO or a device under the frame's name would be put aside by the rename
    if (isSpecialFile(path.c_str())) refuseInput("%s: not a regular file", path.c_str());
    std::FILE* file = createFileForWriting(temporary.c_str());
    if (!file) refuseInput("%s: %s", temporary.c_str(), std::strerror(errno));
    frameFiles.partials.push_back(temporary);
    return file;
}

constexpr int STOPPED = -1;

// Takes the partial frame off the list and renames it into place when it was written whole and
// no stop came meanwhile, or removes it: the error, STOPPED, or 0.
static int endPartialFrame(const std::string& temporary, const std::string& path, int writeError,
                           const std::function<void()>& whenInPlace)
{
    std::lock_guard<std::mutex> hold(frameFiles.lock);
    frameFiles.partials.erase(std::find(frameFiles.partials.begin(), frameFiles.partials.end(), temporary));
    int error = frameFiles.sealed ? STOPPED : writeError;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0)
        std::remove(temporary.c_str());
    else if (whenInPlace)
        whenInPlace();
    return error;
}

void writeFrameFile(const ImportedMesh& mesh, bool paletteColors, const std::string& path,
                    const std::function<void()>& whenInPlace)
{
    const std::vector<unsigned char> bytes = encodeFrameImage(mesh, paletteColors);
    const std::string temporary = makeTemporaryPath(path);
    std::FILE* file = beginPartialFrame(temporary, path);
    int error = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() ? 0 : errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    error = endPartialFrame(temporary, path, error, whenInPlace);
    if (error == STOPPED) refuseInput("%s: stopped", path.c_str());
    if (error != 0) refuseInput("%s: %s", path.c_str(), std::strerror(error));
}

void sealFrameFiles()
{
    std::lock_guard<std::mutex> hold(frameFiles.lock);
    frameFiles.sealed = true;
    for (const std::string& partial : frameFiles.partials) std::remove(partial.c_str());
}
