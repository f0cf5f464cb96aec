// The binary OFF frame of an imported mesh, written under a temporary name and renamed when
// complete, so an interrupted or failed conversion never leaves a partial frame to be played.
#include "import/import.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// path/.name.part beside path/name.off: hidden, and not a name the viewer takes for a frame
static std::string makeTemporaryPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(nameStart);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".off") == 0) name.resize(name.size() - 4);
    return path.substr(0, nameStart) + "." + name + ".part";
}

void writeFrameFile(const ImportedMesh& mesh, bool paletteColors, const std::string& path)
{
    const std::vector<unsigned char> bytes = encodeFrameImage(mesh, paletteColors);
    const std::string temporary = makeTemporaryPath(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) refuseInput("%s: %s", temporary.c_str(), std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    if (receivedStopSignal() != 0) {
        // the run is ending: a frame not yet under its name is not left half-made
        std::fclose(file);
        std::remove(temporary.c_str());
        refuseInput("%s: stopped", path.c_str());
    }
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = written ? errno : writeError;
        std::remove(temporary.c_str());
        refuseInput("%s: %s", path.c_str(), std::strerror(error));
    }
}
