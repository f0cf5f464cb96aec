// The --export OUT path: its format by its ending and, for PNG, its one frame field.
#include "export/export.h"

#include "platform/platform.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Looks the path's ending up in a table and, for PNG, walks the path once to split it round its
// frame field. The text before and after the field and its width go into the target, from which
// nameFrameFile later builds each name. So a parse must have succeeded before frame files are
// named; on failure the target may be left half filled.
struct FormatEnding {
    const char* ending;
    ExportFormat format;
};
static const FormatEnding FORMAT_ENDINGS[] = {
    {".png", EXPORT_PNG}, {".mp4", EXPORT_MP4}, {".webm", EXPORT_WEBM}, {".gif", EXPORT_GIF},
    {".html", EXPORT_HTML}};

// Widths beyond this pad nothing a frame number needs.
static const int MAX_FIELD_DIGITS = 10;

// Only `text` is lowered, so the table's endings must be lower case. A path that is nothing but an
// ending, such as ".png", is refused.
static bool endsWithFolded(const std::string& text, const std::string& ending)
{
    if (text.size() <= ending.size()) return false;
    for (size_t i = 0; i < ending.size(); ++i)
        if (std::tolower((unsigned char)text[text.size() - ending.size() + i]) != ending[i])
            return false;
    return true;
}

// Reads a field "%d" or "%0Nd" starting at path[at] (the %); its length, or 0 when it is not one.
static size_t readFrameField(const std::string& path, size_t at, int& digits)
{
    size_t next = at + 1;
    digits = 0;
    if (next < path.size() && path[next] == '0') {
        ++next;
        const size_t first = next;
        // Stopping after three digits keeps the number small: "%0100d" reads 100 and is refused
        // below.
        while (next < path.size() && std::isdigit((unsigned char)path[next]) && next - first < 3)
            digits = digits * 10 + (path[next++] - '0');
        if (next == first || digits < 1 || digits > MAX_FIELD_DIGITS) return 0;
    }
    if (next >= path.size() || path[next] != 'd') return 0;
    return next + 1 - at;
}

// Splits a PNG path at its one frame field; %% stands for a literal %.
static bool splitFramePattern(ExportTarget& target, std::string& problem)
{
    const std::string& path = target.path;
    bool found = false;
    std::string* side = &target.prefix;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            *side += path[i];
            continue;
        }
        // Tested before the field, so "%%04d" is a literal % followed by the text "04d".
        if (i + 1 < path.size() && path[i + 1] == '%') {
            *side += '%';
            ++i;
            continue;
        }
        int digits = 0;
        const size_t length = readFrameField(path, i, digits);
        if (length == 0) {
            problem = "a % must start a frame field %d or %0Nd, or be written %%";
            return false;
        }
        if (found) {
            problem = "it may hold only one frame field";
            return false;
        }
        found = true;
        target.digits = digits;
        side = &target.suffix;
        // The loop's own ++i takes the last step: "%04d" has length 4, so i moves on by 3 here.
        i += length - 1;
    }
    if (!found) problem = "a PNG export needs a frame field such as %04d in its name";
    return found;
}

bool parseExportTarget(const std::string& path, ExportTarget& target, std::string& problem)
{
    // Clears what an earlier parse left, as the split appends to prefix and suffix.
    target = ExportTarget();
    target.path = path;
    for (const FormatEnding& ending : FORMAT_ENDINGS) {
        if (!endsWithFolded(path, ending.ending)) continue;
        target.format = ending.format;
        return ending.format != EXPORT_PNG || splitFramePattern(target, problem);
    }
    problem = "it must end in .png, .mp4, .webm, .gif or .html";
    return false;
}

std::string nameFrameFile(const ExportTarget& target, int number)
{
    char digits[32];
    // The width is a minimum: with 4, frame 7 gives 0007 and 12345 keeps its five digits; 0, from
    // a plain %d, pads nothing.
    std::snprintf(digits, sizeof digits, "%0*d", target.digits, number);
    return target.prefix + digits + target.suffix;
}

std::string partialPath(const std::string& path)
{
    return path + ".part";
}

std::FILE* createPartialFile(const std::string& path, std::string& problem)
{
    if (isSpecialFile(path.c_str())) {
        problem = "cannot write " + path + ": not a regular file";
        return nullptr;
    }
    const std::string partial = partialPath(path);
    std::FILE* file = createFileForWriting(partial.c_str());
    if (!file) problem = "cannot write " + partial + ": " + std::strerror(errno);
    return file;
}
