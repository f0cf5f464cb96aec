// A view matrix kept in a small text file: saved from the window, read back by --view.
#include "render/render.h"

#include "core/fatal.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char* const VIEW_FILE_HEADING = "# meshreel view matrix, row by row\n";

bool saveViewMatrix(const char* path, const double* matrix)
{
    std::FILE* file = std::fopen(path, "w");
    if (!file) return false;
    std::fputs(VIEW_FILE_HEADING, file);
    // 17 digits give every double back exactly
    for (int row = 0; row < 4; ++row)
        std::fprintf(file, "%.17g %.17g %.17g %.17g\n", matrix[4 * row], matrix[4 * row + 1],
                     matrix[4 * row + 2], matrix[4 * row + 3]);
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

// Reads the 16 numbers of a view file; false when the text holds anything else.
static bool parseViewText(const char* text, double* matrix)
{
    int count = 0;
    const char* p = text;
    while (*p) {
        if (*p == '#') {
            while (*p && *p != '\n') ++p;
            continue;
        }
        if (std::strchr(" \t\r\n", *p)) {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        if (end == p || count == 16 || !std::isfinite(value)) return false;
        matrix[count++] = value;
        p = end;
    }
    return count == 16;
}

void loadViewFile(const char* path, double* matrix)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file) fatalOpenError(path);
    char text[4096];
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    const bool whole = std::feof(file) != 0;
    std::fclose(file);
    text[length] = '\0';
    if (!whole || std::strlen(text) != length || !parseViewText(text, matrix))
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel: '%s' does not hold a view matrix of 16 numbers\n",
                   path);
}
