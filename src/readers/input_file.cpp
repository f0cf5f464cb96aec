// An input file read whole, once it is known to be a regular file: a FIFO would block the open
// for good, and a device such as /dev/zero never ends.
#include "readers/readers.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::vector<char> readInputFile(const char* path)
{
    bool notRegular = false;
    std::FILE* file = openRegularFile(path, "rb", notRegular);
    if (!file && notRegular) refuseInput("%s: not a regular file", path);
    if (!file) refuseInput("%s: %s", path, std::strerror(errno));
    const int64_t length = measureOpenFile(file);
    std::vector<char> bytes;
    try {
        bytes.resize(size_t(length > 0 ? length : 0));
    } catch (...) {
        std::fclose(file);
        throw;
    }
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (length < 0 || got != bytes.size()) refuseInput("%s: could not be read whole", path);
    return bytes;
}
